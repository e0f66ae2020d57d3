#include "core/types/records_json.h"

#include <concepts>
#include <type_traits>

#include "core/types/json_reader.h"
#include "core/types/records_fields.h"
#include "utils/json/member_kinds.h"

namespace vyn::types {
namespace {

using internal::Omit;

using json::IsList;
using json::IsOptional;

using Bytes = std::vector<uint8_t>;
using TextMap = std::map<std::string, std::string>;

// Whether the omit-when-empty rule leaves a member out. Records and the
// fixed-size identifiers and times never count as empty.
template <class T>
bool IsEmpty(const T& v) {
  if constexpr (std::is_arithmetic_v<T>) {
    return v == 0;
  } else if constexpr (std::is_same_v<T, std::chrono::nanoseconds>) {
    return v.count() == 0;
  } else if constexpr (std::is_same_v<T, nlohmann::json>) {
    return v.is_null() || (v.is_object() && v.empty());
  } else if constexpr (IsOptional<T>::value) {
    return !v.has_value();
  } else if constexpr (requires { v.empty(); }) {
    return v.empty();
  } else {
    return false;
  }
}

class FieldWriter {
 public:
  explicit FieldWriter(json::Writer& w) : w_(w) {}

  template <class T>
  void operator()(std::string_view key, const T& value, Omit omit) {
    if (omit == Omit::kEmpty && IsEmpty(value)) return;
    w_.Key(key);
    if (omit == Omit::kNullIfEmpty && IsEmpty(value)) return w_.Null();
    Value(value);
  }
  template <class R>
  void Embed(const R& record) {
    internal::VisitFields(*this, record);
  }

 private:
  template <class T>
  void Value(const T& v) {
    if constexpr (std::is_same_v<T, bool>) {
      w_.Bool(v);
    } else if constexpr (std::is_same_v<T, float>) {
      w_.Float32(v);
    } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
      w_.Uint(v);
    } else if constexpr (std::is_integral_v<T>) {
      w_.Int(v);
    } else if constexpr (std::is_same_v<T, std::string>) {
      w_.String(v);
    } else if constexpr (std::is_same_v<T, Bytes>) {
      w_.Bytes(v);
    } else if constexpr (std::is_same_v<T, std::chrono::nanoseconds>) {
      w_.Int(v.count());
    } else if constexpr (std::is_same_v<T, nlohmann::json>) {
      w_.Value(v);
    } else if constexpr (std::is_same_v<T, TextMap>) {
      w_.BeginObject();
      for (const auto& [name, text] : v) {
        w_.Key(name);
        w_.String(text);
      }
      w_.EndObject();
    } else if constexpr (TextValue<T>) {
      w_.String(v.MarshalText());
    } else if constexpr (IsOptional<T>::value) {
      Value(*v);
    } else if constexpr (IsList<T>::value) {
      w_.BeginArray();
      for (const auto& item : v) Value(item);
      w_.EndArray();
    } else {
      WriteJSON(w_, v);
    }
  }

  json::Writer& w_;
};

template <class R>
void WriteRecord(json::Writer& w, const R& record) {
  w.BeginObject();
  FieldWriter visit(w);
  internal::VisitFields(visit, record);
  w.EndObject();
}

template <class T>
errors::Error ReadOptional(const nlohmann::json& j, std::optional<T>& out) {
  if (!out) out.emplace();
  return ReadJSON(j, *out);
}

template <class T>
errors::Error ReadList(const nlohmann::json& j, std::vector<T>& out) {
  if (!j.is_array()) {
    return errors::New("json: cannot unmarshal " + std::string(j.type_name()) + " into a list");
  }
  std::vector<T> list(j.size());
  for (size_t i = 0; i < j.size(); i++) {
    if (errors::Error err = ReadJSON(j[i], list[i])) return err;
  }
  out = std::move(list);
  return {};
}

class MemberReader {
 public:
  explicit MemberReader(FieldReader& r) : r_(r) {}

  template <class T>
  void operator()(std::string_view key, T& v, Omit) {
    if constexpr (std::is_same_v<T, bool>) {
      r_.Bool(key, v);
    } else if constexpr (std::is_same_v<T, float>) {
      r_.Float32(key, v);
    } else if constexpr (std::is_integral_v<T>) {
      r_.Integer(key, v);
    } else if constexpr (std::is_same_v<T, std::string>) {
      r_.Text(key, v);
    } else if constexpr (std::is_same_v<T, Bytes>) {
      r_.Bytes(key, v);
    } else if constexpr (std::is_same_v<T, std::chrono::nanoseconds>) {
      r_.Duration(key, v);
    } else if constexpr (std::is_same_v<T, nlohmann::json>) {
      r_.Object(key, v);
    } else if constexpr (std::is_same_v<T, TextMap>) {
      r_.TextMap(key, v);
    } else if constexpr (TextValue<T>) {
      r_.TextValue(key, v);
    } else if constexpr (IsOptional<T>::value) {
      r_.Record(key, v, ReadOptional<typename T::value_type>);
    } else if constexpr (IsList<T>::value) {
      r_.Record(key, v, ReadList<typename T::value_type>);
    } else {
      r_.Record(key, v, [](const nlohmann::json& j, T& out) { return ReadJSON(j, out); });
    }
  }
  template <class R>
  void Embed(R& record) {
    internal::VisitFields(*this, record);
  }

 private:
  FieldReader& r_;
};

template <class R>
errors::Error ReadRecord(const nlohmann::json& j, R& out, std::string_view name) {
  FieldReader r(j, name);
  MemberReader visit(r);
  internal::VisitFields(visit, out);
  return r.error();
}

}  // namespace

void WriteJSON(json::Writer& w, const LocationMetadata& v) { WriteRecord(w, v); }
void WriteJSON(json::Writer& w, const GatewayMetadata& v) { WriteRecord(w, v); }
void WriteJSON(json::Writer& w, const Metadata& v) { WriteRecord(w, v); }
void WriteJSON(json::Writer& w, const UplinkMessage& v) { WriteRecord(w, v); }
void WriteJSON(json::Writer& w, const DownlinkMessage& v) { WriteRecord(w, v); }
void WriteJSON(json::Writer& w, const Activation& v) { WriteRecord(w, v); }
void WriteJSON(json::Writer& w, const ErrorEventData& v) { WriteRecord(w, v); }
void WriteJSON(json::Writer& w, const ActivationEventData& v) { WriteRecord(w, v); }
void WriteJSON(json::Writer& w, const DownlinkEventConfigInfo& v) { WriteRecord(w, v); }
void WriteJSON(json::Writer& w, const DownlinkEventData& v) { WriteRecord(w, v); }
void WriteJSON(json::Writer& w, const EventData& v) {
  std::visit([&w](const auto& data) { WriteJSON(w, data); }, v);
}

errors::Error ReadJSON(const nlohmann::json& j, LocationMetadata& out) {
  return ReadRecord(j, out, "LocationMetadata");
}
errors::Error ReadJSON(const nlohmann::json& j, GatewayMetadata& out) {
  return ReadRecord(j, out, "GatewayMetadata");
}
errors::Error ReadJSON(const nlohmann::json& j, Metadata& out) { return ReadRecord(j, out, "Metadata"); }
errors::Error ReadJSON(const nlohmann::json& j, UplinkMessage& out) {
  return ReadRecord(j, out, "UplinkMessage");
}
errors::Error ReadJSON(const nlohmann::json& j, DownlinkMessage& out) {
  return ReadRecord(j, out, "DownlinkMessage");
}
errors::Error ReadJSON(const nlohmann::json& j, Activation& out) {
  return ReadRecord(j, out, "Activation");
}
errors::Error ReadJSON(const nlohmann::json& j, ErrorEventData& out) {
  return ReadRecord(j, out, "ErrorEventData");
}
errors::Error ReadJSON(const nlohmann::json& j, ActivationEventData& out) {
  return ReadRecord(j, out, "ActivationEventData");
}
errors::Error ReadJSON(const nlohmann::json& j, DownlinkEventConfigInfo& out) {
  return ReadRecord(j, out, "DownlinkEventConfigInfo");
}
errors::Error ReadJSON(const nlohmann::json& j, DownlinkEventData& out) {
  return ReadRecord(j, out, "DownlinkEventData");
}
errors::Error ReadJSON(const nlohmann::json& j, EventData& out) {
  return std::visit([&j](auto& data) { return ReadJSON(j, data); }, out);
}

Result<nlohmann::json> ParseJSON(std::string_view text) {
  try {
    return nlohmann::json::parse(text);
  } catch (const std::exception& e) {
    return errors::New(e.what());
  }
}

}  // namespace vyn::types
