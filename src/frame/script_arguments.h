// A filter's script arguments, declared once as a table in the order of its
// Config call: the table gives the method's signature, the call the filter
// writes and the stores its Config applies.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "frame/entries.h"

namespace scriptargs {

enum class Kind : uint8_t {
  Integer,  // written as the field's value, a passed value stored as the field's type takes it
  Switch,   // written as the field's value, a passed value stored as 0 or 1
  Text,     // a file name, written in quotes with every backslash doubled
};

// The file-name settings the script call carries.
using PathField = char[1024];

template <class P>
struct Argument {
  Kind kind;
  const char* name;
  // Integer and switch: the value the call writes, and the store of a passed
  // value (a switch's already made 0 or 1).
  int32_t (*get)(const P&) = nullptr;
  void (*store)(P&, int32_t) = nullptr;
  // Text: the field and the longest escaped text the call carries of it.
  PathField P::*path = nullptr;
  size_t escapeLimit = 0;
  // What the call writes between the previous argument and this one.
  const char* separator = ", ";

  // The same argument behind another separator.
  constexpr Argument After(const char* text) const {
    Argument a = *this;
    a.separator = text;
    return a;
  }
};

namespace detail {

template <class M>
struct MemberOf;
template <class C, class T>
struct MemberOf<T C::*> {
  using Owner = C;
  using Type = T;
};
template <class C, class T, size_t N>
struct MemberOf<T (C::*)[N]> {
  using Owner = C;
  using Type = T;
};

template <auto Member>
using OwnerOf = typename MemberOf<decltype(Member)>::Owner;
template <auto Member>
using TypeOf = typename MemberOf<decltype(Member)>::Type;

// The settings records are packed: a field is copied, never read or written
// through a reference to its type.
template <auto Member, int Index>
const void* Address(const OwnerOf<Member>& p) {
  // No subscript either: indexing an unaligned array of wider elements is itself such a read.
  const char* field = reinterpret_cast<const char*>(&(p.*Member));
  return field + (Index < 0 ? 0 : Index) * sizeof(TypeOf<Member>);
}

template <auto Member, int Index>
int32_t Read(const OwnerOf<Member>& p) {
  TypeOf<Member> v;
  std::memcpy(&v, Address<Member, Index>(p), sizeof v);
  return static_cast<int32_t>(v);
}

template <auto Member, int Index>
void Write(OwnerOf<Member>& p, int32_t value) {
  const auto v = static_cast<TypeOf<Member>>(value);
  std::memcpy(const_cast<void*>(Address<Member, Index>(p)), &v, sizeof v);
}

}  // namespace detail

// A field, or with Index an element of an array field, read and written as it is.
template <auto Member, int Index = -1>
constexpr Argument<detail::OwnerOf<Member>> Integer(const char* name) {
  return {Kind::Integer, name, &detail::Read<Member, Index>, &detail::Write<Member, Index>};
}
template <auto Member, int Index = -1>
constexpr Argument<detail::OwnerOf<Member>> Switch(const char* name) {
  return {Kind::Switch, name, &detail::Read<Member, Index>, &detail::Write<Member, Index>};
}
template <auto Member>
constexpr Argument<detail::OwnerOf<Member>> Text(const char* name, size_t escapeLimit) {
  return {Kind::Text, name, nullptr, nullptr, Member, escapeLimit};
}
// An integer field with its own store: a low byte checked against its codes, a clamp.
template <auto Member>
constexpr Argument<detail::OwnerOf<Member>> Checked(const char* name,
                                                    void (*store)(detail::OwnerOf<Member>&, int32_t)) {
  return {Kind::Integer, name, &detail::Read<Member, -1>, store};
}
// An integer argument with its own reading and store: several fields packed in one.
template <class P>
constexpr Argument<P> Computed(const char* name, int32_t (*get)(const P&), void (*store)(P&, int32_t)) {
  return {Kind::Integer, name, get, store};
}

// "0" (no result) and a letter per argument: i an integer, s a text.
template <const auto& Table>
inline constexpr auto kSignature = [] {
  std::array<char, std::size(Table) + 2> s{};
  s[0] = '0';
  for (size_t i = 0; i < std::size(Table); ++i) s[i + 1] = Table[i].kind == Kind::Text ? 's' : 'i';
  return s;
}();

template <class P, size_t N>
std::string CallText(const Argument<P> (&table)[N], const P& p) {
  std::string text = "Config(";
  for (size_t i = 0; i < N; ++i) {
    const Argument<P>& a = table[i];
    if (i > 0) text += a.separator;
    if (a.kind == Kind::Text)
      text += '"' + EscapeScriptPath(p.*a.path, sizeof(PathField), a.escapeLimit) + '"';
    else
      text += std::to_string(a.get(p));
  }
  return text + ")";
}

template <class P, size_t N>
void StoreArguments(const Argument<P> (&table)[N], const ScriptArguments& args, P& p) {
  for (size_t i = 0; i < N; ++i) {
    const Argument<P>& a = table[i];
    const int index = static_cast<int>(i);
    int32_t v;
    if (a.kind == Kind::Text)
      args.Text(index, p.*a.path, sizeof(PathField));
    else if (args.Int(index, v))
      a.store(p, a.kind == Kind::Switch ? (v != 0 ? 1 : 0) : v);
  }
}

}  // namespace scriptargs

// What a filter with settings declares beside its frame operations: the dialog
// that edits them, the settings text, and its script arguments (`table`, over
// the filter's params_): the call it writes and the method "Config" with its
// signature, applied by ScriptConfig.
#define KEVRA_FILTER_SETTINGS(table)                                                                   \
  bool Configure(WindowHandle parent) override;                                                        \
  void DescribeSettings(char* buffer, int32_t capacity) override;                                      \
  static constexpr const auto& kScriptArguments = table;                                               \
  static constexpr const char* kScriptSignature = scriptargs::kSignature<table>.data();                \
  void WriteScriptCall(char* buffer, int32_t capacity) override {                                      \
    FormatString(buffer, capacity, "%s", scriptargs::CallText(kScriptArguments, params_).c_str());     \
  }                                                                                                    \
  void ScriptConfig(const ScriptArguments& args) { scriptargs::StoreArguments(kScriptArguments, args, params_); }
