/*
 * Prepares the surroundings in which vynctl runs as a subprocess. The constructor points the
 * sandbox's environment at the account and Discovery servers and writes the login, the trusted
 * certificate and the selected application. StartHandler adds a Handler, Run executes a command,
 * and ScopesAsked reads back from the account server's record what was requested.
 */
#include "testing/network/kit.h"

#include <nlohmann/json.hpp>

namespace vyn::testing {

const grpctest::KeyPair& DiscoveryCertificate() {
  // Made at the first call and shared from then on, so the server's certificate and the one
  // written to "ca.cert" are the same.
  static const grpctest::KeyPair pair = grpctest::MakeServerCertificate();
  return pair;
}

const grpctest::KeyPair& HandlerCertificate() {
  static const grpctest::KeyPair pair = grpctest::MakeServerCertificate();
  return pair;
}

NetworkKit::NetworkKit() {
  box.Env()["VYNCTL_AUTH_SERVER"] = account.URL();
  WriteLogin(box, account.Port(), {.access = kAccessToken});
  account.On("POST", "/users/restrict-token",
             Reply::JSON(200, nlohmann::json({{"access_token", kScopedToken}}).dump()));
  discovery_server = std::make_unique<grpctest::TestServer>(std::vector<grpc::Service*>{&discovery},
                                                            &DiscoveryCertificate());
  // The address has to be read from the running server, hence after its start.
  box.Env()["VYNCTL_DISCOVERY_ADDRESS"] = discovery_server->Address();
  box.WriteFile(box.DataDir() / "ca.cert", DiscoveryCertificate().cert_pem);
  SelectApplication(kAppID, kAppEUI);
}

::discovery::Announcement NetworkKit::HandlerAnnouncement(const HandlerOptions& options) const {
  ::discovery::Announcement a = Announced("handler", options.id, handler.Address());
  if (options.tls) a.set_certificate(HandlerCertificate().cert_pem);
  return a;
}

void NetworkKit::StartHandler(HandlerOptions options) {
  if (options.tls) {
    handler.StartTLS(HandlerCertificate());
  } else {
    handler.Start();
  }
  // Announced after the start, because the Handler's address is empty until then.
  discovery.Add(HandlerAnnouncement(options));
}

void NetworkKit::SelectApplication(const std::string& id, const std::string& eui) {
  box.WriteFile(box.DataDir() / "app", "id: " + id + "\neui: " + eui + "\n", 0600);
}

void NetworkKit::ForgetScopedTokens() {
  std::filesystem::path tokens = TokenFile(box, account.Port());
  tokens.replace_extension(".derived-tokens");
  // A file that does not exist is no error to this remove, so calling it before a first run is
  // fine.
  std::filesystem::remove(tokens);
}

std::vector<std::string> NetworkKit::ScopesAsked() const {
  std::vector<std::string> scopes;
  for (const RecordedRequest& r : account.RequestsTo("POST", "/users/restrict-token")) {
    // The last argument turns exceptions off: a malformed body gives a discarded value, which is
    // no object.
    nlohmann::json body = nlohmann::json::parse(r.body, nullptr, false);
    // For a missing "scope" the non-const operator[] inserts null, which is no array, so that body
    // is listed as unreadable too.
    if (!body.is_object() || !body["scope"].is_array()) {
      scopes.push_back("<unreadable: " + r.body + ">");
      continue;
    }
    for (const auto& s : body["scope"]) scopes.push_back(s.is_string() ? s.get<std::string>() : s.dump());
  }
  return scopes;
}

RunResult NetworkKit::Run(const std::vector<std::string>& args, RunOptions options) const {
  // Replaces any time-out set in the caller's options.
  options.timeout = std::chrono::seconds(60);
  return box.Run(args, options);
}

}  // namespace vyn::testing
