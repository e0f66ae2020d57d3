// The one-line text form: "&Class{Field:value,...}". Numbers in decimal,
// floats in their shortest form, enums by name, bytes and lists as
// "[a b c]", nested records by their own text (without "&" when held by
// value, with their package in front when they come from another package).
#include <cstring>
#include <map>

#include "codec/fields.h"
#include "codec/message.h"
#include "common/format/format.h"

namespace vyn::codec {
namespace {

// Declared ahead because AppendValue and AppendMessage call each other: a record holds fields, and
// a field can hold a record.
void AppendMessage(std::string& out, const MessageType& t, const Message& m, bool ampersand,
                   const std::string& outer_package);

// `p` is cast unchecked, so V must be exactly the element type of the vector behind it. `each`
// appends to `out` itself; the list adds just the brackets and single spaces, and an empty list
// gives "[]".
template <class V, class F>
void AppendList(std::string& out, const void* p, F each) {
  const auto& list = *static_cast<const std::vector<V>*>(p);
  out += '[';
  for (size_t i = 0; i < list.size(); ++i) {
    if (i) out += ' ';
    each(list[i]);
  }
  out += ']';
}

// `p` must point at the C++ type that belongs to `k`. Kinds without a case here append nothing.
void AppendNumber(std::string& out, Kind k, const void* p) {
  switch (k) {
    case Kind::kFloat: out += format::Float32String(*static_cast<const float*>(p)); break;
    case Kind::kInt32: out += std::to_string(*static_cast<const int32_t*>(p)); break;
    case Kind::kInt64: out += std::to_string(*static_cast<const int64_t*>(p)); break;
    case Kind::kUint32: out += std::to_string(*static_cast<const uint32_t*>(p)); break;
    case Kind::kUint64: out += std::to_string(*static_cast<const uint64_t*>(p)); break;
    case Kind::kBool: out += *static_cast<const bool*>(p) ? "true" : "false"; break;
    default: break;
  }
}

// One value of field `f` (not a list); `p` points at the value.
void AppendValue(std::string& out, const FieldInfo& f, const void* p, bool by_value, const std::string& pkg) {
  switch (f.kind) {
    case Kind::kEnum: {
      int32_t v;
      // Copying the four bytes reads the enum's number without accessing the enum object through
      // an int32_t pointer, so the field's storage has to be four bytes wide.
      std::memcpy(&v, p, 4);
      out += f.enumeration().String(v);
      break;
    }
    case Kind::kString: out += *static_cast<const std::string*>(p); break;
    case Kind::kBytes:
      AppendList<uint8_t>(out, p, [&](uint8_t b) { out += std::to_string(b); });
      break;
    // The "&" follows from how the record is held, and `pkg` is the package of the record around
    // it, which AppendMessage compares with the nested one.
    case Kind::kMessage: AppendMessage(out, f.Nested(), *static_cast<const Message*>(p), !by_value, pkg); break;
    case Kind::kCustom: out += f.custom->text(p); break;
    default: AppendNumber(out, f.kind, p); break;
  }
}

// The order of the tests matters: message lists also use `f.list`, so they must be caught before
// the `f.list` branch, which formats each element through `f.custom`. What remains is a plain
// std::vector.
void AppendRepeated(std::string& out, const FieldInfo& f, const void* p, const std::string& pkg) {
  if (f.kind == Kind::kMap) {
    out += "map[string]string{";
    // std::map iterates in key order, so equal maps give equal text. Each entry ends in a comma,
    // the last one too: "map[string]string{a: 1,b: 2,}".
    for (const auto& [k, v] : *static_cast<const std::map<std::string, std::string>*>(p)) {
      out += k;
      out += ": ";
      out += v;
      out += ',';
    }
    out += '}';
    return;
  }
  if (f.kind == Kind::kMessage) {
    out += f.pointer_elements ? "[]*" : "[]";
    out += f.Nested().class_name;
    out += '{';
    for (size_t i = 0, n = f.list->size(p); i < n; ++i) {
      // Elements held by pointer get their own "&", as in "[]*C{&C{...},}"; elements held by value
      // print as "[]C{C{...},}".
      AppendValue(out, f, f.list->at(p, i), !f.pointer_elements, pkg);
      out += ',';
    }
    out += '}';
    return;
  }
  if (f.list) {
    out += '[';
    for (size_t i = 0, n = f.list->size(p); i < n; ++i) {
      if (i) out += ' ';
      out += f.custom->text(f.list->at(p, i));
    }
    out += ']';
    return;
  }
  // `v` takes the vector's element type, so the pointer passed on matches the cast that
  // AppendNumber makes for the same kind.
  auto number = [&](const auto& v) { AppendNumber(out, f.kind, &v); };
  switch (f.kind) {
    case Kind::kFloat: return AppendList<float>(out, p, number);
    case Kind::kInt32: return AppendList<int32_t>(out, p, number);
    case Kind::kInt64: return AppendList<int64_t>(out, p, number);
    case Kind::kUint32: return AppendList<uint32_t>(out, p, number);
    case Kind::kUint64: return AppendList<uint64_t>(out, p, number);
    case Kind::kString: return AppendList<std::string>(out, p, [&](const std::string& s) { out += s; });
    case Kind::kBytes:
      return AppendList<std::vector<uint8_t>>(out, p, [&](const std::vector<uint8_t>& b) {
        // Goes through the kBytes case for each element, which nests the brackets: "[[1 2] [3]]".
        AppendValue(out, f, &b, false, pkg);
      });
    default: return;
  }
}

void AppendField(std::string& out, const FieldInfo& f, const void* p, const std::string& pkg) {
  switch (f.label) {
    case Label::kSingle: AppendValue(out, f, p, true, pkg); return;
    case Label::kRepeated: AppendRepeated(out, f, p, pkg); return;
    case Label::kOptional:
    case Label::kMember: break;
  }
  if (f.kind == Kind::kMessage) {
    // Here `p` points at the holder, not at the record, so it has to be unwrapped first. An unset
    // record prints "nil", while an unset custom value or oneof prints "<nil>".
    const Message* m = static_cast<const owned::Holder<Message>*>(p)->base();
    if (m) AppendValue(out, f, m, false, pkg);
    else out += "nil";
  } else if (f.kind == Kind::kCustom && f.label == Label::kOptional) {
    const void* v = f.optional->get(p);
    if (v) out += f.custom->text(v);
    else out += "<nil>";
  } else {
    // The `false` has no effect here, since AppendValue uses it just for messages and those were
    // handled above.
    AppendValue(out, f, p, false, pkg);
  }
}

// The package is compared with that of the directly enclosing record, not the outermost one:
// inside a record of package "a", a record C of package "b" prints as "b.C{...}". An empty
// `outer_package` marks the top level and suppresses the prefix.
void AppendMessage(std::string& out, const MessageType& t, const Message& m, bool ampersand,
                   const std::string& outer_package) {
  if (ampersand) out += '&';
  const std::string& pkg = t.file->package();
  if (!outer_package.empty() && outer_package != pkg) {
    out += pkg;
    out += '.';
  }
  out += t.class_name;
  out += '{';
  for (const FieldInfo* f : t.text_order) {
    out += f->name;
    out += ':';
    const void* p = f->Get(m);
    if (f->kind == Kind::kOneof) {
      int which = f->oneof->which(p);
      if (which == 0) {
        out += "<nil>";
      } else {
        // `which` counts from 1 because 0 means that no member is set, hence the shift by one.
        const FieldInfo& member = f->members[which - 1];
        out += '&';
        out += member.member_class;
        out += '{';
        out += member.name;
        out += ':';
        // `access` takes a non-const pointer; the cast is sound here because the result is passed
        // on as const and just read.
        AppendField(out, member, member.access(const_cast<void*>(p)), pkg);
        // The set member prints like a record with a single field, so it closes with its own comma
        // and brace: "Name:&Class{Field:5,},".
        out += ",}";
      }
    } else {
      AppendField(out, *f, p, pkg);
    }
    out += ',';
  }
  out += '}';
}

}  // namespace

std::string Message::String() const {
  std::string out;
  AppendMessage(out, Type(), *this, true, "");
  return out;
}

}  // namespace vyn::codec
