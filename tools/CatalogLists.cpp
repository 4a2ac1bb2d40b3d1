// Writes the lists the CMake functions take their names from, made from the
// program's catalogue when Tabulatrix is built: tabulatrix_lists <file>.

#include <fstream>
#include <iostream>

#include "session/BuildLists.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: tabulatrix_lists FILE\n";
    return 2;
  }
  // The program's rows are checked here, as it is built.
  try {
    Catalog::Standard().Check();
  } catch (const CatalogError& e) {
    std::cerr << "tabulatrix_lists: " << e.what() << "\n";
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << BuildFunctionLists(Catalog::Standard());
  out.close();
  if (!out) {
    std::cerr << "tabulatrix_lists: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
