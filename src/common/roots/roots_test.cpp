/*
 * Checks the built-in pool against the certificate file of the system it runs on, then checks
 * which PEM blocks a fresh pool accepts. Expected sizes come from counting BEGIN markers in the
 * text, not from the pool's own parser. The first test therefore passes only where the system file
 * holds as many certificates as the embedded bundle.
 */
#include "common/roots/roots.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace vyn::roots {
namespace {

// A file that cannot be opened gives an empty string, whose count of 0 cannot equal a pool of more
// than 100.
std::string SystemBundle() {
  std::ifstream in("/etc/ssl/certs/ca-certificates.crt");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int CountBlocks(const std::string& pem) {
  int n = 0;
  for (size_t p = pem.find("-----BEGIN CERTIFICATE-----"); p != std::string::npos;
       p = pem.find("-----BEGIN CERTIFICATE-----", p + 1))
    ++n;
  return n;
}

TEST(Roots, BuiltInPoolHoldsEveryCertificateOfTheBundle) {
  std::shared_ptr<CertPool> pool = MozillaRootCAs();
  EXPECT_GT(pool->Size(), 100);
  EXPECT_EQ(pool->Size(), CountBlocks(SystemBundle()));
  EXPECT_EQ(CountBlocks(pool->PEM()), pool->Size());
  EXPECT_EQ(MozillaRootCAs(), pool);  // one shared pool
}

// The built-in pool keeps its blocks unparsed, trusting that every one is a
// certificate: this is where that is checked.
TEST(Roots, EveryBuiltInBlockParses) {
  std::shared_ptr<CertPool> pool = MozillaRootCAs();
  CertPool parsed;
  ASSERT_TRUE(parsed.AppendCertsFromPEM(pool->PEM()));
  // AppendCertsFromPEM returns true once a single block is good, as the case "one good one broken"
  // shows, so it is the equal size that proves no block was dropped.
  EXPECT_EQ(parsed.Size(), pool->Size());
  EXPECT_EQ(parsed.PEM(), pool->PEM());
}

TEST(CertPool, AppendKeepsOnlyCertificates) {
  std::string bundle = SystemBundle();
  size_t end = bundle.find("-----END CERTIFICATE-----") + 25;
  std::string one = bundle.substr(bundle.find("-----BEGIN CERTIFICATE-----"), end);

  // The case "two" appends the same certificate twice and expects 2: duplicates are not merged.
  struct Case {
    std::string name, pem;
    bool ok;
    int size;
  } cases[] = {
      {"empty", "", false, 0},
      {"no block", "hello", false, 0},
      {"broken block", "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n", false, 0},
      {"one with comments", "# comment\n" + one + "\ntrailing text\n", true, 1},
      {"one good one broken",
       one + "\n-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n", true, 1},
      {"two", one + "\n" + one, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CertPool pool;
    EXPECT_EQ(pool.AppendCertsFromPEM(c.pem), c.ok);
    EXPECT_EQ(pool.Size(), c.size);
    EXPECT_EQ(CountBlocks(pool.PEM()), c.size);
  }
}

}  // namespace
}  // namespace vyn::roots
