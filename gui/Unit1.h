#pragma once

#include <QIcon>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "WindowParts.h"
#include "base/Failure.h"
#include "session/Catalog.h"
#include "state/LogArea.h"
#include "state/State.h"

class QCheckBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;
class LogView;

// The program's one window: four fields, the command buttons, the Overwrite
// box and the log. Commands run synchronously inside the click that starts
// them; an error they raise is shown by the error report and never leaves an
// event handler.
class TForm1 : public QWidget {
  Q_OBJECT
 public:
  // `arguments` are the command-line arguments after the program's name.
  // `catalog`: the rows it runs (the program's own without it), which
  // must outlive the window.
  explicit TForm1(std::vector<std::string> arguments = {}, QWidget* parent = nullptr);
  TForm1(const Catalog& catalog, std::vector<std::string> arguments = {}, QWidget* parent = nullptr);

  // Shows one error message (already with its full stop) and the name of
  // the file it is about (or an empty text); a modal stop box unless a test
  // puts its own in.
  using ErrorReporter = std::function<void(const QString& message, const QString& fileName)>;
  void SetErrorReporter(ErrorReporter reporter) { reportError_ = std::move(reporter); }

  // The commands; errors propagate to the caller.
  void do_Bin2Pas();
  void do_Bin2c();
  void do_Mhx2Pas();
  void do_Mhx2c();
  void do_Mhx2bin();
  void do_help();

  // Sets up the state and applies the command line; runs once, from the
  // first activation (or, where none comes, once the event loop is idle
  // after the first show).
  void StartupSequence();
  bool StartupDone() const { return startupDone_; }
  // What the program returns: 1 when the command that the command line
  // started did not finish (a failure line, or an error report), else 0.
  int ExitStatus() const { return exitStatus_; }

  State& CoreState() { return state_; }
  // Where a command shows its lines: Memo1, or a test's own log (null:
  // Memo1 again).
  void SetResultLog(LogArea* log) { resultLog_ = log; }

  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLabel* Label5;
  QLineEdit* Edit_InputFile;
  QLineEdit* Edit_OutputFile;
  QLineEdit* Edit_Einruecken;
  QLineEdit* Edit_ValuePerLine;
  QPushButton* Button_OpenFile;
  QCheckBox* CheckBox_Overwrite;
  QPushButton* Button_Bin2Pas;
  QPushButton* Button_Mhx2Pas;
  QPushButton* Button_Bin2c;
  QPushButton* Button_Mhx2c;
  QPushButton* Button_Mhx2Bin;
  QPushButton* Button_Help;
  QPushButton* Button_Close;
  LogView* Memo1;
  QFileDialog* OpenDialog1;

 public slots:
  void FormActivate();
  void FormClose();
  void Button_OpenFileClick();
  void CheckBox_OverwriteClick();
  void Button_Bin2PasClick();
  void Button_Mhx2PasClick();
  void Button_Bin2cClick();
  void Button_Mhx2cClick();
  void Button_Mhx2BinClick();
  void Button_HelpClick();
  void Button_CloseClick();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void PlaceLabelsAndFields();
  void PlaceButtons();
  void SetUpOpenDialog();
  // True unless the command ended with a failure line (and for none).
  bool RunCoreCommand(std::string_view switchText);
  class Window;
  friend class Window;
  void ReadSettings();
  // A field shows text; a command reads the bytes that were given for it,
  // as long as the user has not changed the text.
  void SetField(QLineEdit* edit, const std::string& bytes);
  std::string FieldBytes(const QLineEdit* edit) const;
  // Runs `work`, turning any exception into the error report.
  void Guarded(const std::function<void()>& work);
  void ShowFailure(const Failure& failure);
  // A dragged local file goes into `field` when dropped; false for a drag
  // that carries anything else.
  bool TakeDrop(QEvent* event, QLineEdit* field);
  // A file field's tooltip shows its text whole when the field is too narrow.
  void ShowWholeWhenCut(QLineEdit* field);

  State state_;
  LogArea* resultLog_ = nullptr;
  const Catalog& catalog_;
  std::vector<std::string> arguments_;
  ErrorReporter reportError_;
  QString lastDialogName_;
  bool startupDone_ = false;
  int exitStatus_ = 0;
  std::map<const QLineEdit*, std::pair<std::string, QString>> given_;
};
