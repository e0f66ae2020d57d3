// The announcement's own operations: the TLS settings it gives, where and
// how Dial connects (checked on the connection the pool hands back), and
// the metadata collectors with their pass-over rules.
#include <gtest/gtest.h>

#include "api/discovery/discovery.h"
#include "api/pool/pool.h"
#include "common/grpc/grpctest/certs.h"

namespace vyn::discovery {
namespace {

using ConnPtr = std::shared_ptr<rpc::Conn>;

// Generated on the first call and then shared by the tests of this process, so the certificate is
// the same wherever it is used.
const grpctest::KeyPair& Pair() {
  static const grpctest::KeyPair pair = grpctest::MakeServerCertificate();
  return pair;
}

Announcement With(std::string net_address, std::string certificate) {
  Announcement a;
  a.NetAddress = std::move(net_address);
  a.Certificate = std::move(certificate);
  return a;
}

// Three outcomes that are not errors: no settings without a certificate, settings with a server
// name, and settings whose server name is empty.
TEST(AnnouncementTLS, Settings) {
  // The result is ok but holds an empty optional, which is how a caller tells "no TLS announced"
  // from a failure.
  Result<std::optional<rpc::TLSConfig>> none = With("a:1", "").GetTLSConfig();
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->has_value());

  // The name comes from the first address alone: "host.example:1900,other:1" is cut to
  // "host.example:1900", then to "host.example".
  Result<std::optional<rpc::TLSConfig>> config = With("host.example:1900,other:1", Pair().cert_pem).GetTLSConfig();
  ASSERT_TRUE(config.ok()) << config.error().Text();
  ASSERT_TRUE(config->has_value());
  EXPECT_EQ((*config)->server_name, "host.example");
  ASSERT_TRUE((*config)->root_cas);
  // Only the announced certificate is trusted, not the built-in roots.
  EXPECT_EQ((*config)->root_cas->Size(), 1);
  // Compares the shared pointers, so it proves a separate pool object and not merely different
  // contents.
  EXPECT_NE((*config)->root_cas, pool::RootCAs());

  // An address without a port yields no host name, yet the certificate is still accepted and the
  // settings are returned.
  Result<std::optional<rpc::TLSConfig>> no_port = With("hostname", Pair().cert_pem).GetTLSConfig();
  ASSERT_TRUE(no_port.ok());
  ASSERT_TRUE(no_port->has_value());
  EXPECT_EQ((*no_port)->server_name, "");
}

TEST(AnnouncementTLS, Failures) {
  struct Case {
    std::string net_address, certificate, text;
  };
  // The address is tested before the certificate is parsed, so the first row reports the missing
  // address although "anything" is not PEM. The last row has proper PEM framing around content
  // that is not a certificate, and gets the same error as text with no framing.
  std::vector<Case> cases = {
      {"", "anything", "No address known for this component"},
      {"", Pair().cert_pem, "No address known for this component"},
      {"a:1", "not PEM at all", "Could not read component certificate"},
      {"a:1", "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n", "Could not read component certificate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.certificate);
    Result<std::optional<rpc::TLSConfig>> r = With(c.net_address, c.certificate).GetTLSConfig();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().Text(), c.text);
  }
  // No certificate: no settings and no error, address or not.
  EXPECT_TRUE(With("", "").GetTLSConfig().ok());
}

// WithSecure returns an option that edits dial settings, so applying it to a local object shows
// its effect without opening a connection.
TEST(AnnouncementTLS, WithSecure) {
  rpc::DialSettings announced;
  With("host.example:1", Pair().cert_pem).WithSecure()(announced);
  ASSERT_TRUE(announced.tls);
  EXPECT_EQ(announced.tls->server_name, "host.example");
  EXPECT_EQ(announced.tls->root_cas->Size(), 1);
  // Without readable settings: a default TLS client on the built-in roots.
  for (const std::string& cert : {std::string(), std::string("not PEM")}) {
    // Fresh settings for each certificate, so the second pass cannot succeed on values left by the
    // first.
    rpc::DialSettings fallback;
    With("host.example:1", cert).WithSecure()(fallback);
    ASSERT_TRUE(fallback.tls);
    EXPECT_EQ(fallback.tls->server_name, "");
    EXPECT_EQ(fallback.tls->root_cas, pool::RootCAs());
    EXPECT_FALSE(fallback.insecure);
  }
}

// The test framework constructs a new fixture object for each TEST_F, so the pool is also new for
// each of them.
class AnnouncementDial : public ::testing::Test {
 protected:
  // A pool of the test's own, so that no other test shares its entries.
  std::unique_ptr<pool::Pool> pool_ = pool::NewPool(vynctx::Background(), pool::DefaultDialOptions());
};

TEST_F(AnnouncementDial, TargetAndSecurity) {
  struct Case {
    std::string net_address, certificate, target;
    bool secure;
  };
  // Each row has its own port, so no row can be answered with a connection dialled for another. In
  // the second row the leading blank is ignored by the address check but stays in the target.
  std::vector<Case> cases = {
      {"127.0.0.1:1,127.0.0.1:2", "", "127.0.0.1:1", false},
      {" 127.0.0.1:3", "", " 127.0.0.1:3", false},
      {"127.0.0.1:4", Pair().cert_pem, "127.0.0.1:4", true},
      // An unreadable certificate still gives TLS, never plaintext.
      {"127.0.0.1:5,x:1", "not PEM", "127.0.0.1:5", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.net_address);
    // Only the target and the security flag are read from the connection; no call is made on it.
    Result<ConnPtr> conn = With(c.net_address, c.certificate).Dial(pool_.get());
    ASSERT_TRUE(conn.ok()) << conn.error().Text();
    EXPECT_EQ((*conn)->Target(), c.target);
    EXPECT_EQ((*conn)->Secure(), c.secure);
  }
}

// Runs with and without a certificate, because the address test comes before the choice between
// plaintext and TLS.
TEST_F(AnnouncementDial, NoAddressDialsNothing) {
  for (const std::string& cert : {std::string(), Pair().cert_pem}) {
    Result<ConnPtr> conn = With("", cert).Dial(pool_.get());
    ASSERT_FALSE(conn.ok());
    EXPECT_EQ(conn.error().Text(), "No address known for this component");
  }
  // Without an argument Dial selects the global pool, but returns the error before dialling on it.
  Result<ConnPtr> global = With("", "").Dial();
  ASSERT_FALSE(global.ok());
  EXPECT_EQ(global.error().Text(), "No address known for this component");
}

TEST_F(AnnouncementDial, OnlyAHostAndPortIsDialled) {
  struct Case {
    std::string net_address;
    bool dialled;
  };
  const std::vector<Case> cases = {
      {"eu.vynmesh.net:1904", true},
      {"127.0.0.1:1904", true},
      {"[::1]:1904", true},
      {"unix:1904", true},  // a host named like a scheme: dialled by name
      {"\t127.0.0.1:1904 ,x", true},
      {"unix:/run/vyn-handler.sock", false},
      {"unix-abstract:vyn-handler", false},
      {"dns:///eu.vynmesh.net:1904", false},
      {"ipv4:127.0.0.1:1904", false},
      {"vsock:3:1904", false},
      {"eu.vynmesh.net", false},
      {"eu.vynmesh.net:", false},
      {"eu.vynmesh.net:0", false},
      {"eu.vynmesh.net:65536", false},
      {"eu.vynmesh.net:19a4", false},
      {"::1:1904", false},
      {"[eu.vynmesh.net]:1904", false},
      {"eu vynmesh net:1904", false},
      {" ,127.0.0.1:1904", false},
  };
  for (const Case& c : cases) {
    // The verdict on an address must be the same over plaintext and TLS, so each row is dialled
    // both ways.
    for (const std::string& cert : {std::string(), Pair().cert_pem}) {
      SCOPED_TRACE(c.net_address + (cert.empty() ? "" : " over TLS"));
      Result<ConnPtr> conn = With(c.net_address, cert).Dial(pool_.get());
      EXPECT_EQ(conn.ok(), c.dialled);
      if (conn.ok()) continue;
      // The error quotes the address with its blanks, so the expected text is built from the
      // untrimmed first part.
      const std::string first = c.net_address.substr(0, c.net_address.find(','));
      EXPECT_EQ(conn.error().Text(), "Announced address \"" + first + "\" is not a host and port");
    }
  }
  pool_->Close();
}

// One mixed list feeds all four collectors, so each must pick its own kind, keep list order and
// skip bad entries without stopping.
TEST(AnnouncementCollectors, MetadataOrderAndPassOver) {
  // emplace_back returns the new entry, whose variant member is then set to the given kind.
  auto add = [](Announcement& a, Metadata::Member m) { a.Metadata.emplace_back().Metadata = std::move(m); };
  Announcement a;
  add(a, Metadata_AppID{"a"});
  add(a, Metadata_GatewayID{"g"});
  add(a, Metadata_AppID{""});
  // The first byte is the prefix length and the other four are the address: 0x10 is 16, giving
  // 12340000/16. The next entry is one byte short and is passed over.
  add(a, Metadata_DevAddrPrefix{{0x10, 0x12, 0x34, 0x00, 0x00}});
  add(a, Metadata_DevAddrPrefix{{0x10, 0x12, 0x34, 0x00}});
  // Seven bytes, one fewer than an EUI needs, so it is dropped.
  add(a, Metadata_AppEUI{{1, 2, 3, 4, 5, 6, 7}});
  // An entry with no member set matches none of the collectors.
  add(a, std::monostate{});
  add(a, Metadata_AppID{"b"});
  // Six bytes are one too many, so this prefix is skipped as well.
  add(a, Metadata_DevAddrPrefix{{0x08, 0x26, 0x01, 0x02, 0x03, 0x04}});
  // A length of 7 keeps only the top seven bits of FF FF FF FF, so the address becomes FE000000.
  add(a, Metadata_DevAddrPrefix{{0x07, 0xFF, 0xFF, 0xFF, 0xFF}});
  add(a, Metadata_AppEUI{{0x70, 0xB3, 0xD5, 0x7E, 0xF0, 0, 0, 0x24}});

  EXPECT_EQ(a.AppIDs(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(a.GatewayIDs(), (std::vector<std::string>{"g"}));
  std::vector<types::DevAddrPrefix> prefixes = a.DevAddrPrefixes();
  ASSERT_EQ(prefixes.size(), 2u);
  EXPECT_EQ(prefixes[0].String(), "12340000/16");
  // Masked to the prefix length as decoded.
  EXPECT_EQ(prefixes[1].String(), "FE000000/7");
  std::vector<types::AppEUI> euis = a.AppEUIs();
  ASSERT_EQ(euis.size(), 1u);
  EXPECT_EQ(euis[0].String(), "70B3D57EF0000024");

  // With no metadata each collector returns an empty list, not an error.
  Announcement empty;
  EXPECT_TRUE(empty.AppIDs().empty());
  EXPECT_TRUE(empty.GatewayIDs().empty());
  EXPECT_TRUE(empty.DevAddrPrefixes().empty());
  EXPECT_TRUE(empty.AppEUIs().empty());
}

}  // namespace
}  // namespace vyn::discovery
