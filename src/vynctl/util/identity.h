// Who this program is towards the servers: the client identity sent with
// every gRPC call, the user-agent text of every account-server request, and
// the server key that names the login files of one account server.
//
//   GetID()           == "vynctl-alice@laptop"
//   GetUserAgent()    == "vynctl/2.0.0-<commit> (linux-amd64) (vynctl-alice@laptop)"
//   ServerKey("https://account.vynmesh.net") == "accountvynmeshnet"
#pragma once

#include <string>
#include <string_view>

namespace vyn::util {

// "vynctl", then "-" and the operating-system user name when it can be had,
// then "@" and the host name when it can be had.
std::string GetID();

// "vynctl/%s-%s (%s-%s) (%s)": the `version` and `gitCommit` settings, the
// operating system and processor the program was built for, and GetID().
std::string GetUserAgent();

// The server `auth_server` with "https:", "http:", "/" and "." removed in one
// left-to-right pass.
std::string ServerKey(std::string_view auth_server);
// ServerKey of the current `auth-server` setting.
std::string GetServerKey();

// The token file of the current account server: server key + ".token".
std::string TokenFilename();
// The scoped-token file of the current account server: + ".derived-tokens".
std::string DerivedTokensFilename();

}  // namespace vyn::util
