// The sets of paper versions in both kinds of store: one number a set, the
// same set found again whole, a new seed a new set.
#include <gtest/gtest.h>

#include <string>

#include "results/paperset.h"
#include "results/store.h"
#include "tests/support/fixture.h"
#include "tests/support/postgres.h"

namespace qz {
namespace {

using Kind = StoreLocation::Kind;

// Runs the same test body against either kind of store; SetUp leaves in loc a store that
// OpenPaperSets can open. SQLite needs only a path in the test's own folder, while PostgreSQL gets
// a new database on the shared server and must go through InitStore first. A server that isn't
// running fails the test rather than skipping it.
class PaperSetTest : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    if (GetParam() == Kind::SQLite) {
      loc = {Kind::SQLite, dir.file("store/results.sqlite"), "test"};
      return;
    }
    test::PostgresServer& pg = test::PostgresServer::Shared();
    ASSERT_TRUE(pg.running()) << pg.why();
    loc = {Kind::PostgreSQL, pg.uri(pg.newDatabase()), "test"};
    std::string why;
    ASSERT_TRUE(InitStore(loc, {}, why)) << why;
  }
  test::TempDir dir;
  StoreLocation loc;
};

TEST_P(PaperSetTest, EachSetOnceWithItsNumber) {
  std::string why;
  std::unique_ptr<PaperSets> sets = OpenPaperSets(loc, why);
  ASSERT_TRUE(sets) << why;
  // The seed is the largest 64-bit unsigned value, which doesn't fit a signed 64-bit column, so
  // reading it back checks how the store keeps it.
  PaperSetRecord a{0, std::string(64, 'a'), "MATHS.QZL", 18446744073709551615ull, "both", 2, 1800000000,
                   "A 2:BA 1:AB\nB 1:BA 2:AB\n"};
  // Starts as true so that the check for false proves findOrAdd wrote it.
  bool reused = true;
  ASSERT_TRUE(sets->findOrAdd(a, reused, why)) << why;
  EXPECT_FALSE(reused);
  EXPECT_GT(a.number, 0);

  PaperSetRecord other = a;
  other.seed = 1;
  ASSERT_TRUE(sets->findOrAdd(other, reused, why)) << why;
  EXPECT_FALSE(reused);
  EXPECT_NE(other.number, a.number);

  // Found again by another connection: the stored record, its time kept.
  std::unique_ptr<PaperSets> again = OpenPaperSets(loc, why);
  ASSERT_TRUE(again) << why;
  // Number and time differ from the stored record, yet the set must still be recognised; findOrAdd
  // then fills in both from the store.
  PaperSetRecord same = a;
  same.number = 0;
  same.created = 1900000000;
  ASSERT_TRUE(again->findOrAdd(same, reused, why)) << why;
  EXPECT_TRUE(reused);
  EXPECT_EQ(same.number, a.number);
  EXPECT_EQ(same.created, 1800000000);

  PaperSetRecord got;
  ASSERT_TRUE(again->get(a.number, got, why)) << why;
  EXPECT_EQ(got.seed, a.seed);
  EXPECT_EQ(got.orders, a.orders);
  EXPECT_EQ(got.digest, a.digest);
  EXPECT_EQ(got.versions, 2);
  EXPECT_FALSE(again->get(a.number + 100, got, why));
  EXPECT_EQ(why, "the store has no set " + std::to_string(a.number + 100));
}

INSTANTIATE_TEST_SUITE_P(Both, PaperSetTest, ::testing::Values(Kind::SQLite, Kind::PostgreSQL),
                         [](const auto& p) { return p.param == Kind::SQLite ? "SQLite" : "PostgreSQL"; });

}  // namespace
}  // namespace qz
