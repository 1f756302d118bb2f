// Holds the host's declarations, whichever the effect is built against, to the host's binary
// layout on 64-bit Windows: every line of hostapi/host_abi.txt is a static_assert here, so a
// record, table slot, signature or constant that moves fails the build, natively and for
// Windows alike.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>

#include "host/effect_identity.h"
#include "host/entry_points.h"
#include "host/host_api.h"

namespace afterglaze::host_abi {

// A function's shape as the table writes it: return(arguments), each a kind (i signed integer,
// u unsigned, p pointer, f floating point) and a size in bytes, "void" for no value and "..."
// for variadic arguments.
class ShapeText {
  public:
    constexpr void Append(std::string_view text) {
        for (char c : text) chars_[size_++] = c;
    }
    template <typename T>
    constexpr void AppendKind() {
        if constexpr (std::is_void_v<T>) {
            Append("void");
        } else {
            using Plain = typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>,
                                                      std::type_identity<T>>::type;
            const char kind = std::is_pointer_v<Plain>          ? 'p'
                              : std::is_floating_point_v<Plain> ? 'f'
                              : std::is_signed_v<Plain>         ? 'i'
                                                                : 'u';
            static_assert(sizeof(Plain) < 10);
            const char size[] = {kind, char('0' + sizeof(Plain)), '\0'};
            Append(size);
        }
    }
    constexpr bool operator==(std::string_view text) const { return View() == text; }

  private:
    constexpr std::string_view View() const { return {chars_, size_}; }
    char chars_[128] = {};
    std::size_t size_ = 0;
};

template <typename F>
struct FunctionShape;
template <typename R, typename... A>
struct FunctionShape<R(A...)> {
    static constexpr ShapeText Text(bool variadic = false) {
        ShapeText text;
        text.AppendKind<R>();
        text.Append("(");
        bool first = true;
        ((text.Append(first ? "" : ","), text.AppendKind<A>(), first = false), ...);
        if (variadic) text.Append(first ? "..." : ",...");
        text.Append(")");
        return text;
    }
};
template <typename R, typename... A>
struct FunctionShape<R(A..., ...)> {
    static constexpr ShapeText Text() { return FunctionShape<R(A...)>::Text(true); }
};

// F: a function or function pointer type.
template <typename F>
constexpr ShapeText Shape() {
    return FunctionShape<std::remove_pointer_t<F>>::Text();
}

// The 32-bit FNV-1a hash, which the table gives for name constants.
constexpr std::uint32_t Fnv1a(std::string_view text) {
    std::uint32_t hash = 2166136261u;
    for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

// Names in the table that the SDK leaves to the effect: its two exports and its module kind.
using MainEntry = decltype(&::MainEntry);
using PluginDataEntryFunction2 = decltype(&::PluginDataEntryFunction2);
inline constexpr A_long PF_Kind_EFFECT = kPluginKind;

#include "host_abi_checks.inc"

#if !defined(AFTERGLAZE_HOST_SDK)
// The project's hosts call the exports through these types.
static_assert(std::is_same_v<PF_MainEntryFunc, MainEntry>);
static_assert(std::is_same_v<PF_PluginDataEntryFunc2, PluginDataEntryFunction2>);
#endif

}  // namespace afterglaze::host_abi
