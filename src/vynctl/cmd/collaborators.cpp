#include "vynctl/cmd/collaborators.h"

#include <functional>

#include "common/format/escape.h"
#include "common/format/format.h"
#include "vynctl/cmd/context.h"
#include "vynctl/cmd/steps.h"
#include "vynctl/util/session.h"

namespace vyn::cmd {

const std::vector<Right>& ApplicationRights() {
  static const std::vector<Right> rights = {"settings", "collaborators", "delete", "devices"};
  return rights;
}

const std::vector<Right>& GatewayRights() {
  static const std::vector<Right> rights = {
      "gateway:settings", "gateway:collaborators", "gateway:delete", "gateway:location",
      "gateway:status",   "gateway:owner",         "gateway:messages"};
  return rights;
}

const std::vector<Right>& ComponentsRights() {
  static const std::vector<Right> rights = {"component:settings", "component:delete",
                                            "component:collaborators"};
  return rights;
}

void PrintCollaborators(const std::vector<account::Collaborator>& collaborators, std::ostream& out) {
  for (const auto& collaborator : collaborators) {
    // The account server's texts, shown with their control characters escaped.
    out << "       - Username: " << format::EscapeControlCharacters(collaborator.Username) << "\n";
    out << "         Rights: " << format::EscapeControlCharacters(JoinRights(collaborator.Rights, ", ")) << "\n";
  }
}

bool ValidRight(const std::vector<Right>& table, const Right& right) {
  for (const Right& r : table)
    if (r == right) return true;
  return false;
}

std::string JoinRights(const std::vector<Right>& rights, const std::string& separator) {
  std::string out;
  for (size_t i = 0; i < rights.size(); ++i) {
    if (i) out += separator;
    out += rights[i].String();
  }
  return out;
}

std::vector<Right> RightsOf(const std::vector<account::Collaborator>& collaborators,
                            const std::string& username) {
  for (const auto& collaborator : collaborators)
    if (collaborator.Username == username) return collaborator.Rights;
  return {};
}

std::vector<Right> KnownRights(const std::vector<Right>& table, const std::vector<std::string>& given,
                               std::vector<std::string>* invalid) {
  std::vector<Right> known;
  for (const std::string& right : given) {
    if (ValidRight(table, right)) {
      known.emplace_back(right);
    } else if (invalid) {
      invalid->push_back(right);
    }
  }
  return known;
}

namespace {

using Key = std::vector<std::string>;  // the object's ID, or its type and ID
using account::Account;
using account::Collaborator;

// What differs between the three collaborators groups.
struct Member {
  std::string group;        // parent group
  std::string noun;         // "an application", in the help texts
  std::string key_use;      // "[AppID]"
  size_t key_size;          // arguments before the user name
  const std::vector<Right>& (*table)();
  // "application test" / "handler test": the object in progress lines.
  std::string (*object)(const Key&);
  std::function<Result<std::vector<Collaborator>>(const Account&, const Key&)> fetch;
  std::string fetch_failure;
  std::string kind;  // "application", in the grant and removal lines
  std::function<Error(const Account&, const Key&, const std::string&, std::vector<Right>)> grant;
  std::function<Error(const Account&, const Key&, const std::string&)> retract;
};

template <class T>
Result<std::vector<Collaborator>> CollaboratorsOf(Result<T> r) {
  if (!r.ok()) return r.error();
  return std::move(r->Collaborators);
}

const std::vector<Member>& Members() {
  static const std::vector<Member> members = {
      {"applications", "an application", "[AppID]", 1, ApplicationRights,
       [](const Key& k) { return "application " + k[0]; },
       [](const Account& a, const Key& k) { return CollaboratorsOf(a.FindApplication(k[0])); },
       "Could not get application", "application",
       [](const Account& a, const Key& k, const std::string& u, std::vector<Right> r) {
         return a.Grant(k[0], u, std::move(r));
       },
       [](const Account& a, const Key& k, const std::string& u) { return a.Retract(k[0], u); }},
      {"gateways", "a gateway", "[GatewayID]", 1, GatewayRights,
       [](const Key& k) { return "gateway " + k[0]; },
       [](const Account& a, const Key& k) { return CollaboratorsOf(a.FindGateway(k[0])); },
       "Could not get gateway", "gateway",
       [](const Account& a, const Key& k, const std::string& u, std::vector<Right> r) {
         return a.GrantGatewayRights(k[0], u, std::move(r));
       },
       [](const Account& a, const Key& k, const std::string& u) {
         return a.RetractGatewayRights(k[0], u);
       }},
      {"components", "a component", "[Type] [ComponentID]", 2, ComponentsRights,
       [](const Key& k) { return k[0] + " " + k[1]; },
       [](const Account& a, const Key& k) { return CollaboratorsOf(a.FindComponent(k[0], k[1])); },
       "Could not get component", "component",
       [](const Account& a, const Key& k, const std::string& u, std::vector<Right> r) {
         return a.GrantComponentRights(k[0], k[1], u, std::move(r));
       },
       [](const Account& a, const Key& k, const std::string& u) {
         return a.RetractComponentRights(k[0], k[1], u);
       }},
  };
  return members;
}

void CollaboratorsAdd(const Member& m, Invocation& c) {
  const auto& args = c.args();
  const Key key(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(m.key_size));
  const std::string& username = args[m.key_size];
  const std::vector<std::string> given(args.begin() + static_cast<std::ptrdiff_t>(m.key_size) + 1,
                                       args.end());
  Account account = util::GetAccount(ctx);

  std::vector<Right> rights;
  if (given.empty()) {
    ctx->Info("No rights supplied, will grant same rights as current user");
    auto profile = Must(account.Profile(), "Could not get current user");
    auto collaborators = Must(m.fetch(account, key), m.fetch_failure);
    rights = RightsOf(collaborators, profile.Username);
  } else {
    std::vector<std::string> invalid;
    rights = KnownRights(m.table(), given, &invalid);
    for (const auto& right : invalid) ctx->Warnf("Right \"%s\" is invalid and will be ignored", right);
  }
  if (rights.empty()) {
    log::Fatal(ctx, "No list of rights supplied. Available rights are: " + JoinRights(m.table(), ", "));
  }

  ctx->Infof("Adding %d rights to user %s on %s...", rights.size(), username, m.object(key));
  Must(m.grant(account, key, username, rights), "Could not add " + m.kind + " rights to user");
  ctx->Info("Successfully added " + m.kind + " rights to user");
}

void CollaboratorsDelete(const Member& m, Invocation& c) {
  const auto& args = c.args();
  const Key key(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(m.key_size));
  const std::string& username = args[m.key_size];
  Account account = util::GetAccount(ctx);
  ctx->Infof("Removing %s's rights on %s...", username, m.object(key));
  Must(m.retract(account, key, username), "Could not delete user's " + m.kind + " rights");
  ctx->Info("Successfully deleted user's " + m.kind + " rights");
}

}  // namespace

void RegisterCollaborators(Tree& tree, const std::string& group) {
  for (const Member& member : Members()) {
    if (member.group != group) continue;
    const Member* m = &member;
    const int key_size = static_cast<int>(m->key_size);
    const std::string path = group + " collaborators";
    const std::string noun = group == "components" ? "a network component" : m->noun;

    Command collaborators;
    collaborators.use = "collaborators";
    collaborators.short_help = "Manage collaborators of " + noun + ".";
    collaborators.long_help = path + " can be used to manage the collaborators of " + noun + ".";
    tree.Add(group, std::move(collaborators));

    Command add;
    add.use = "add " + m->key_use + " [Username] [Rights...]";
    add.short_help = "Add a collaborator to " + m->noun + ".";
    add.long_help = path + " add can be used to add a collaborator to " + m->noun +
                    ".\nAvailable rights are: " + JoinRights(m->table(), ", ");
    add.args = ArgBounds{key_size + 1, kNoMaximum};
    add.run = [m](Invocation& c) { CollaboratorsAdd(*m, c); };
    tree.Add(path, std::move(add));

    Command del;
    del.use = "delete " + m->key_use + " [Username]";
    del.aliases = {"remove"};
    del.short_help = "Delete a collaborator from " + m->noun + ".";
    del.long_help = path + " delete can be used to delete a collaborator from " + m->noun + ".";
    del.args = ArgBounds{key_size + 1, key_size + 1};
    del.run = [m](Invocation& c) { CollaboratorsDelete(*m, c); };
    tree.Add(path, std::move(del));
  }
}

}  // namespace vyn::cmd
