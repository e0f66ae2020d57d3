#include "accountlib/tokens/file_store.h"

#include "accountlib/tokens/tokens.h"
#include "accountlib/util/fields.h"
#include "utils/files/atomic_write.h"
#include "utils/files/read_file.h"

namespace vyn::tokens {

namespace {

class FileTokenStore : public TokenStore {
 public:
  explicit FileTokenStore(std::string filename) : filename_(std::move(filename)) {}

  Result<std::string> Get(const std::string& parent, const std::string& scope) override {
    Result<std::vector<FileToken>> tokens = ReadTokenFile(filename_);
    if (!tokens.ok()) return tokens.error();
    for (const auto& t : *tokens) {
      if (t.Parent == parent && t.Scope == scope) return t.Token;
    }
    return std::string();
  }

  errors::Error Set(const std::string& parent, const std::vector<std::string>& scopes,
                    const std::string& token, std::chrono::nanoseconds ttl) override {
    Result<std::vector<FileToken>> tokens = ReadTokenFile(filename_);
    if (!tokens.ok()) return tokens.error();
    const time::Instant expires = accountutil::Now().Add(ttl);
    for (const auto& scope : scopes) {
      FileToken entry{parent, scope, token, expires};
      bool replaced = false;
      for (auto& t : *tokens) {
        if (t.Parent == parent && t.Scope == scope) {
          t = entry;
          replaced = true;
        }
      }
      if (!replaced) tokens->push_back(entry);
    }
    return WriteTokenFile(filename_, *tokens);
  }

 private:
  std::string filename_;
};

class NullTokenStore : public TokenStore {
 public:
  Result<std::string> Get(const std::string&, const std::string&) override { return std::string(); }
  errors::Error Set(const std::string&, const std::vector<std::string>&, const std::string&,
                    std::chrono::nanoseconds) override {
    return errors::Error();
  }
};

}  // namespace

std::string EncodeFileToken(const FileToken& t) {
  json::Writer w;
  accountutil::WriteJSON(w, t);
  return w.str();
}

Result<std::vector<FileToken>> ReadTokenFile(const std::string& filename) {
  Result<std::optional<std::string>> content = files::ReadFileIfExists(filename);
  if (!content.ok()) return content.error();
  std::vector<FileToken> tokens;
  if (!content->has_value()) return tokens;
  const time::Instant now = accountutil::Now();
  const std::string& text = **content;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    if (line.empty()) continue;
    FileToken t;
    if (errors::Error err = accountutil::DecodeText(line, t)) return err;
    if (t.Expires > now) tokens.push_back(std::move(t));
  }
  return tokens;
}

errors::Error WriteTokenFile(const std::string& filename, const std::vector<FileToken>& tokens) {
  const time::Instant now = accountutil::Now();
  std::string content;
  for (const auto& t : tokens) {
    if (t.Token.empty() || !(t.Expires > now)) continue;
    if (!content.empty()) content += '\n';
    content += EncodeFileToken(t);
  }
  return files::WriteFileAtomic(filename, content, 0600);
}

std::shared_ptr<TokenStore> NullStore() {
  static std::shared_ptr<TokenStore> store = std::make_shared<NullTokenStore>();
  return store;
}

std::shared_ptr<TokenStore> FileStore(std::string filename) {
  return std::make_shared<FileTokenStore>(std::move(filename));
}

}  // namespace vyn::tokens
