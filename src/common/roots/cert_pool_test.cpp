// The check of a server's chain against a pool, with certificates made by
// the openssl command for the test: a root, an intermediate and server
// certificates for localhost and 127.0.0.1 signed by them.
#include "common/roots/cert_pool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vyn::roots {
namespace {

namespace fs = std::filesystem;

// A directory of certificates made once for the test program.
class Certificates {
 public:
  // Order matters here. dir_ must be set before the first Shell(), which runs inside it, and a
  // certificate can be signed only once its issuer's .pem and .key exist: root before inter, inter
  // before leaf-inter.
  Certificates() {
    std::string tmpl = (fs::temp_directory_path() / "vyn-pool-XXXXXX").string();
    // mkdtemp replaces the X's in place, so tmpl holds the real path afterwards.
    if (!mkdtemp(tmpl.data())) std::abort();
    dir_ = tmpl;
    // Roots and an intermediate; "root-utf8" has the key and the name of
    // "root" with the name's text encoded otherwise (UTF8String against
    // PrintableString), as some issuers write it.
    Shell("openssl ecparam -name prime256v1 -genkey -noout -out root.key");
    Shell("openssl req -x509 -new -key root.key -days 2 -subj /CN=Vyn\\ Test\\ Root -utf8 -config plain.cnf"
          " -addext basicConstraints=critical,CA:TRUE -out root.pem");
    // Reusing root.key is what lets a leaf signed by "root" verify against this certificate once
    // the differently encoded names are matched.
    Shell("openssl req -x509 -new -key root.key -days 2 -subj /CN=Vyn\\ Test\\ Root -utf8 -config utf8.cnf"
          " -addext basicConstraints=critical,CA:TRUE -out root-utf8.pem");
    // An unrelated root with its own key; its name appears in none of the server chains.
    Shell("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=Other"
          " -config plain.cnf -addext basicConstraints=critical,CA:TRUE -keyout other.key -out other.pem");
    Sign("inter", "root", "/CN=Vyn Test Intermediate", "basicConstraints=critical,CA:TRUE");
    const std::string server = "subjectAltName=DNS:localhost,IP:127.0.0.1";
    Sign("leaf", "root", "/CN=localhost", server);
    Sign("leaf-inter", "inter", "/CN=localhost", server);
    Sign("leaf6", "root", "/CN=localhost", "subjectAltName=IP:::1");
    // The line break puts the second extension on its own line of the .ext file. Everything but
    // the purpose matches "leaf", so a failure can only come from that.
    Sign("client-only", "root", "/CN=localhost", server + "\nextendedKeyUsage=clientAuth");
    // Both patterns sit in one certificate: the first is a whole label, the second has its
    // wildcard inside a label, which the check refuses even for foo.example.test.
    Sign("wildcard", "root", "/CN=wildcard", "subjectAltName=DNS:*.vynmesh.test,DNS:f*.example.test");
  }
  ~Certificates() { fs::remove_all(dir_); }

  // A file that cannot be opened gives an empty string, so a misspelled name shows up as a pool or
  // chain without certificates.
  std::string operator[](const std::string& name) const {
    std::ifstream in(dir_ / (name + ".pem"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  void Shell(const std::string& command) const {
    // The first call writes both configurations, before any command that names one of them with
    // -config runs.
    if (!fs::exists(dir_ / "plain.cnf")) {
      // Names as PrintableString where they can be, or as UTF8String.
      std::ofstream(dir_ / "plain.cnf") << "[req]\ndistinguished_name=dn\nstring_mask=default\n[dn]\n";
      std::ofstream(dir_ / "utf8.cnf") << "[req]\ndistinguished_name=dn\nstring_mask=utf8only\n[dn]\n";
    }
    // The output is discarded, so a failure is reported by the command text alone.
    const std::string line = "cd " + dir_.string() + " && " + command + " >/dev/null 2>&1";
    if (std::system(line.c_str()) != 0) {
      ADD_FAILURE() << "failed: " << command;
      // Every test needs the full set of certificates, so going on without one would only produce
      // misleading failures.
      std::abort();
    }
  }
  // A certificate `name` for `subject` signed by `issuer`, with extensions.
  void Sign(const std::string& name, const std::string& issuer, const std::string& subject,
            const std::string& extensions) const {
    std::ofstream(dir_ / (name + ".ext")) << extensions << "\n";
    // The subject is quoted for the shell because it may contain spaces. The key stays in
    // name.key, where a later Sign() finds it when this certificate is the issuer.
    Shell("openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -config plain.cnf -subj '" +
          subject + "' -keyout " + name + ".key -out " + name + ".csr");
    // The issuer name is copied from the issuer's certificate, so the leaf carries the encoding
    // used in root.pem, not the one in root-utf8.pem.
    Shell("openssl x509 -req -in " + name + ".csr -CA " + issuer + ".pem -CAkey " + issuer +
          ".key -CAcreateserial -days 2 -extfile " + name + ".ext -out " + name + ".pem");
  }

  fs::path dir_;
};

const Certificates& Made() {
  // Built on first use, inside a running test where ADD_FAILURE can report, and then shared, since
  // every certificate takes runs of openssl.
  static const Certificates* made = new Certificates();
  return *made;
}

std::string Text(const errors::Error& err) { return err ? err.Text() : "ok"; }

TEST(VerifyServer, ChainsNamesAndUses) {
  const Certificates& c = Made();
  // Has the markers but no certificate between them. The unchecked append keeps it unparsed, so
  // the check itself has to get past it to reach the root that follows.
  const std::string unreadable = "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n";
  struct Case {
    const char* name;
    // `checked` texts are parsed when added, `unchecked` ones are joined into one bundle and kept
    // as text.
    std::vector<std::string> checked, unchecked;  // the pool
    std::string chain, host, result;
  };
  // Some cases reach particular rounds of VerifyServer. With root-utf8 the two rounds that compare
  // encoded names find no root, and the third, comparing names as X.509 does, finds it. With only
  // "other" no round selects a root, so the issuer is reported as not found. A name, address or
  // purpose mismatch ends the rounds at once, because more roots could not cure it. The text after
  // the fixed prefix is OpenSSL's own.
  const std::vector<Case> cases = {
      {"signed by a root of the pool", {c["root"]}, {}, c["leaf"], "localhost", "ok"},
      {"checked against an IP address", {c["root"]}, {}, c["leaf"], "127.0.0.1", "ok"},
      {"an IPv6 address in brackets", {c["root"]}, {}, c["leaf6"], "[::1]", "ok"},
      {"an IPv6 address", {c["root"]}, {}, c["leaf6"], "::1", "ok"},
      {"a root among unchecked blocks", {}, {c["other"], unreadable, c["root"]}, c["leaf"], "localhost", "ok"},
      {"the server's own certificate trusted", {c["leaf"]}, {}, c["leaf"], "localhost", "ok"},
      {"through the intermediate it presents",
       {c["root"]}, {}, c["leaf-inter"] + c["inter"], "localhost", "ok"},
      {"the root's name encoded otherwise", {c["root-utf8"]}, {}, c["leaf"], "localhost", "ok"},
      {"a wildcard as the first label", {c["root"]}, {}, c["wildcard"], "eu.vynmesh.test", "ok"},
      {"another name",
       {c["root"]}, {}, c["leaf"], "eu.vynmesh.net",
       "tls: certificate verify failed: hostname mismatch"},
      {"another address",
       {c["root"]}, {}, c["leaf"], "127.0.0.2",
       "tls: certificate verify failed: IP address mismatch"},
      {"a wildcard inside a label",
       {c["root"]}, {}, c["wildcard"], "foo.example.test",
       "tls: certificate verify failed: hostname mismatch"},
      {"a wildcard for two labels",
       {c["root"]}, {}, c["wildcard"], "a.eu.vynmesh.test",
       "tls: certificate verify failed: hostname mismatch"},
      {"a root that did not sign it",
       {c["other"]}, {c["other"]}, c["leaf"], "localhost",
       "tls: certificate verify failed: unable to get local issuer certificate"},
      {"the intermediate not presented",
       {c["root"]}, {}, c["leaf-inter"], "localhost",
       "tls: certificate verify failed: unable to get local issuer certificate"},
      {"a certificate for clients only",
       {c["root"]}, {}, c["client-only"], "localhost",
       "tls: certificate verify failed: unsuitable certificate purpose"},
      {"no certificate presented", {c["root"]}, {}, "", "localhost", "tls: the server presented no certificate"},
      {"no name to check", {c["root"]}, {}, c["leaf"], "", "tls: no server name to check"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    std::string unchecked;  // outlives the pool
    for (const std::string& pem : t.unchecked) unchecked += pem;
    CertPool pool;
    for (const std::string& pem : t.checked) ASSERT_TRUE(pool.AppendCertsFromPEM(pem));
    // An empty bundle adds nothing, so cases without unchecked blocks need no branch.
    pool.AppendBundleUnchecked(unchecked);
    EXPECT_EQ(Text(pool.VerifyServer(t.chain, t.host)), t.result);
  }
}

TEST(VerifyServer, RootsAddedLaterAreTrusted) {
  const Certificates& c = Made();
  const std::string other = c["other"];  // outlives the pool
  CertPool pool;
  pool.AppendBundleUnchecked(other);
  // The pool holds a root, but not one the leaf names, so the check must fail before the right
  // root is added.
  EXPECT_NE(Text(pool.VerifyServer(c["leaf"], "localhost")), "ok");
  ASSERT_TRUE(pool.AppendCertsFromPEM(c["root"]));
  // The same chain and the same pool now pass: a failed check leaves nothing behind that decides a
  // later one.
  EXPECT_EQ(Text(pool.VerifyServer(c["leaf"], "localhost")), "ok");
  EXPECT_EQ(pool.Size(), 2);
  // PEM() ends each block with a line break, as the openssl files do, so the result equals the
  // files joined in the order added, unchecked block first.
  EXPECT_EQ(pool.PEM(), c["other"] + c["root"]);
}

TEST(CertPool, UncheckedBlocksAreKeptAsTheyStand) {
  const Certificates& c = Made();
  CertPool pool;
  EXPECT_EQ(pool.PEM(), "");
  const std::string bundle = "# comment\n" + c["root"] + "text between\n" + c["other"];  // outlives the pool
  pool.AppendBundleUnchecked(bundle);
  EXPECT_EQ(pool.Size(), 2);
  // The comment and the text between lie outside the markers and are dropped. No check runs in
  // this test, so the blocks come back without having been parsed.
  EXPECT_EQ(pool.PEM(), c["root"] + c["other"]);
}

}  // namespace
}  // namespace vyn::roots
