#include <gtest/gtest.h>

#include "Tables.h"

namespace {

// The help lines and the manual's entries and table name every row of the
// catalogue, and the table says for each switch what the switch table does.
TEST(Tables, TheHelpAndTheManualFollowTheCatalogue) {
  EXPECT_EQ(tables::Problems(Catalog::Standard(), TABULATRIX_MAN_PAGE), std::vector<std::string>{});
}

}  // namespace
