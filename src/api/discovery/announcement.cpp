// What the tool does with an announcement: dial the component it describes
// and read its metadata by kind.
//
// A component that announces a certificate is always dialled over TLS: when
// the certificate cannot be read the dial falls back to the built-in roots,
// never to plaintext, so a broken announcement cannot turn security off.
#include "api/discovery/discovery.h"
#include "api/pool/pool.h"

namespace vyn::discovery {

namespace {

// The first ","-separated address, unchanged (blanks are kept).
std::string FirstAddress(const std::string& net_address) { return net_address.substr(0, net_address.find(',')); }

errors::Error ErrNoAddress() { return errors::New("No address known for this component"); }

// Only a host and port is dialled: an announcement names where the tool
// sends the user's token, so it may not point it at a local socket or any
// other kind of address the runtime knows ("unix:/run/...", "vsock:...").
// Blanks around the address are no part of it; the target keeps them.
errors::Error CheckDialable(const std::string& target) {
  const size_t start = target.find_first_not_of(" \t");
  const size_t end = target.find_last_not_of(" \t");
  const std::string_view address =
      start == std::string::npos ? std::string_view() : std::string_view(target).substr(start, end - start + 1);
  if (rpc::IsHostAndPort(address)) return {};
  return errors::New("Announced address \"" + target + "\" is not a host and port");
}

// What a default TLS client trusts: the built-in roots, checked against the
// host of the dialled address.
rpc::TLSConfig DefaultTLS() { return rpc::TLSConfig{"", pool::RootCAs()}; }

// Hands every member of kind M, in list order, to `take`, which appends
// what it keeps; room for one result per entry is reserved up front.
template <class M, class T, class Take>
std::vector<T> Collect(const std::vector<Metadata>& metadata, Take take) {
  std::vector<T> out;
  out.reserve(metadata.size());
  for (const Metadata& entry : metadata) {
    if (const M* m = std::get_if<M>(&entry.Metadata)) take(*m, out);
  }
  return out;
}

}  // namespace

Result<std::optional<rpc::TLSConfig>> Announcement::GetTLSConfig() const {
  if (Certificate.empty()) return std::optional<rpc::TLSConfig>();
  if (NetAddress.empty()) return ErrNoAddress();
  auto roots = std::make_shared<roots::CertPool>();
  if (!roots->AppendCertsFromPEM(Certificate)) return errors::New("Could not read component certificate");
  return std::optional<rpc::TLSConfig>(rpc::TLSConfig{pool::HostOf(FirstAddress(NetAddress)), std::move(roots)});
}

rpc::DialOption Announcement::WithSecure() const {
  Result<std::optional<rpc::TLSConfig>> config = GetTLSConfig();
  if (config.ok() && *config) return rpc::WithTransportCredentials(**config);
  return rpc::WithTransportCredentials(DefaultTLS());
}

Result<std::shared_ptr<rpc::Conn>> Announcement::Dial(pool::Pool* pool) const {
  pool::Pool& p = pool ? *pool : pool::Global();
  if (NetAddress.empty()) return ErrNoAddress();
  std::string target = FirstAddress(NetAddress);
  if (errors::Error err = CheckDialable(target)) return err;
  if (Certificate.empty()) return p.DialInsecure(target);
  Result<std::optional<rpc::TLSConfig>> config = GetTLSConfig();
  if (config.ok() && *config) return p.DialSecure(target, **config);
  return p.DialSecure(target, DefaultTLS());
}

std::vector<std::string> Announcement::AppIDs() const {
  return Collect<Metadata_AppID, std::string>(Metadata, [](const Metadata_AppID& m, auto& out) {
    if (!m.AppID.empty()) out.push_back(m.AppID);
  });
}

std::vector<std::string> Announcement::GatewayIDs() const {
  return Collect<Metadata_GatewayID, std::string>(Metadata, [](const Metadata_GatewayID& m, auto& out) {
    if (!m.GatewayID.empty()) out.push_back(m.GatewayID);
  });
}

std::vector<types::DevAddrPrefix> Announcement::DevAddrPrefixes() const {
  return Collect<Metadata_DevAddrPrefix, types::DevAddrPrefix>(
      Metadata, [](const Metadata_DevAddrPrefix& m, auto& out) {
        types::DevAddrPrefix prefix;
        if (!prefix.Unmarshal(m.DevAddrPrefix)) out.push_back(prefix);
      });
}

std::vector<types::AppEUI> Announcement::AppEUIs() const {
  return Collect<Metadata_AppEUI, types::AppEUI>(Metadata, [](const Metadata_AppEUI& m, auto& out) {
    types::AppEUI eui;
    if (!eui.Unmarshal(m.AppEUI)) out.push_back(eui);
  });
}

}  // namespace vyn::discovery
