/*
 * Builds one readable text from a loaded effect, section by section into a single string stream.
 * DescribeModule drives the work: it walks the PiPL properties, the registration record, the
 * Global Setup values, the About text and the parameters in that order. Small helpers turn single
 * values into strings, while the parameter helper writes its lines straight to the stream. A value
 * that is absent or has no name here is still printed, as a placeholder, a number or raw bytes, so
 * the report does not stop at it.
 */
#include "cli/module_report.h"

#include <cstdio>
#include <sstream>

namespace afterglaze::cli {
namespace {

// Pads with zeros to at least `digits` places and never shortens the number: 5 with 4 digits gives
// 0x0005. A 32-bit value has at most 8 digits, so with a width up to 8 the text takes 11 of the 16
// chars, terminator included.
std::string Hex(uint32_t value, int digits = 8) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// Only a value that is present gets quotation marks, so an empty string prints as "" and cannot be
// mistaken for an absent one.
std::string Quoted(const std::optional<std::string>& text) {
    return text ? "\"" + *text + "\"" : "(unreadable)";
}

std::string VersionPair(const std::optional<refhost::PiplVersion>& version) {
    return version ? std::to_string(version->major) + "." + std::to_string(version->minor)
                   : "(unreadable)";
}

std::string HexBytes(const std::vector<unsigned char>& data) {
    std::string text;
    for (unsigned char byte : data) {
        // Room for a space, two digits and the terminator. The bytes 0x01 and 0xAB become "01 AB";
        // no data gives an empty text.
        char hex[4];
        std::snprintf(hex, sizeof hex, "%s%02X", text.empty() ? "" : " ", byte);
        text += hex;
    }
    return text;
}

// The decoded value of the first property with its key, and what the key means to a host.
std::pair<std::string, std::string> DescribeProperty(const refhost::Pipl& pipl,
                                                     const refhost::PiplProperty& property) {
    using refhost::FourCharCode;
    // The decoded fields of `pipl` hold one value per key, so they can describe one property only.
    // The test compares addresses, which means `property` must be the element inside `pipl`; a
    // copy would be taken for a repeat and shown as raw bytes.
    const bool first = pipl.Find(property.key) == &property;
    const uint32_t key = property.key;
    // Where a branch also tests its decoded value, an absent one falls through to the raw bytes at
    // the end. The text and version branches have no such test, since their helpers print
    // "(unreadable)" themselves.
    if (first && key == FourCharCode("kind") && pipl.kind) {
        return {refhost::FourCharText(*pipl.kind),
                *pipl.kind == refhost::kPiplKindEffect ? "kind: an effect" : "kind"};
    }
    if (first && key == FourCharCode("name")) return {Quoted(pipl.name), "display name"};
    if (first && key == FourCharCode("catg")) return {Quoted(pipl.category), "category"};
    if (first && key == FourCharCode("8664")) {
        return {Quoted(pipl.entryPointX64Windows), "entry point, 64-bit Windows"};
    }
    if (first && key == FourCharCode("ePVR")) {
        return {VersionPair(pipl.propertyListVersion), "property list version"};
    }
    if (first && key == FourCharCode("eSVR")) {
        return {VersionPair(pipl.interfaceVersion), "effect interface version"};
    }
    if (first && key == FourCharCode("eVER") && pipl.effectVersion) {
        return {Hex(*pipl.effectVersion), "effect version " + DescribeVersion(*pipl.effectVersion)};
    }
    if (first && key == FourCharCode("eINF") && pipl.infoFlags) {
        return {Hex(*pipl.infoFlags, 4), "information flags"};
    }
    if (first && key == FourCharCode("eGLO") && pipl.outFlags) {
        return {Hex(*pipl.outFlags), "out-flags: " + DescribeOutFlags(*pipl.outFlags)};
    }
    if (first && key == FourCharCode("eGL2") && pipl.outFlags2) {
        return {Hex(*pipl.outFlags2), "second out-flags word"};
    }
    if (first && key == FourCharCode("eMNA")) return {Quoted(pipl.matchName), "match name"};
    if (first && key == FourCharCode("aeFL") && pipl.reservedInfo) {
        return {Hex(*pipl.reservedInfo), "reserved information"};
    }
    if (first && key == FourCharCode("eURL")) return {Quoted(pipl.supportUrl), "support URL"};
    return {HexBytes(property.data), first ? "not known to this host" : "repeated key"};
}

std::string ParamTypeName(PF_ParamType type) {
    switch (type) {
        case PF_Param_LAYER:
            return "layer";
        case PF_Param_FIX_SLIDER:
            return "fixed slider";
        case PF_Param_POPUP:
            return "popup";
        default:
            // Other types keep their number, so that a parameter of a kind without a name here
            // still gets its line.
            return "type " + std::to_string(type);
    }
}

std::string ParamFlagNames(const PF_ParamDef& def) {
    std::string text;
    auto add = [&](bool set, const char* name) {
        if (set) text += std::string(text.empty() ? "" : ", ") + name;
    };
    // One flag decides between these two lines, so exactly one of them is added and the text is
    // never empty.
    add(def.flags & PF_ParamFlag_CANNOT_TIME_VARY, "cannot be animated");
    add(!(def.flags & PF_ParamFlag_CANNOT_TIME_VARY), "can be animated");
    add(def.flags & PF_ParamFlag_SUPERVISE, "supervised");
    add(def.flags & PF_ParamFlag_COLLAPSE_TWIRLY, "collapsed");
    add(def.ui_flags & PF_PUI_DISABLED, "disabled");
    return text;
}

// PF_Fixed holds 16 fractional bits, so 65536 stands for 1. A value of 32768 prints as "0.5" with
// precision 1, and as "50 %" with percent and precision 0.
std::string FixedText(PF_Fixed value, bool percent, int precision) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f%s", precision, value / 65536.0 * (percent ? 100 : 1),
                  percent ? " %" : "");
    return text;
}

void DescribeParameter(std::ostringstream& out, const refhost::ParameterSet& params,
                       PF_ParamIndex index) {
    const PF_ParamDef& def = params.At(index);
    out << "  " << index << "  ";
    // Parameter 0 gets a fixed line and returns here, before its label, type or flags are looked
    // at.
    if (index == 0) {
        out << "(the input layer, supplied by the host)\n";
        return;
    }
    out << "\"" << params.Label(index) << "\", id " << def.uu.id << ", "
        << ParamTypeName(def.param_type) << "; " << ParamFlagNames(def) << "\n";
    if (def.param_type == PF_Param_POPUP) {
        const std::vector<std::string> choices = params.Choices(index);
        out << "       " << choices.size() << " choices, default " << def.u.pd.dephault;
        // The default counts from 1, the vector from 0: default 3 names choices[2]. A default of 0
        // or one past the last choice prints as a bare number, and the test keeps it from indexing
        // outside the vector.
        if (def.u.pd.dephault >= 1 && size_t(def.u.pd.dephault) <= choices.size()) {
            out << " (\"" << choices[def.u.pd.dephault - 1] << "\")";
        }
        out << ":\n";
        for (size_t i = 0; i < choices.size(); ++i) {
            // A separator takes up a number like any other entry. Skipping it in the count would
            // shift the later choices away from the values the popup uses, and from the default
            // printed above.
            const bool separator = choices[i].starts_with("(-");
            char number[24];
            std::snprintf(number, sizeof number, "%2zu", i + 1);
            out << "       " << number << "  "
                << (separator ? "(separator line, cannot be chosen)" : choices[i]) << "\n";
        }
    } else if (def.param_type == PF_Param_FIX_SLIDER) {
        const PF_FixedSliderDef& slider = def.u.fd;
        const bool percent = slider.display_flags & PF_ValueDisplayFlag_PERCENT;
        const int decimals = slider.precision;
        // The percent setting and the precision apply to all five values alike. The hex after the
        // default is the stored fixed-point word, unscaled: 0.5 shows as 0x00008000, and a
        // negative value in two's complement, -1 as 0xFFFF0000.
        out << "       valid " << FixedText(slider.valid_min, percent, decimals) << " to "
            << FixedText(slider.valid_max, percent, decimals) << ", slider "
            << FixedText(slider.slider_min, percent, decimals) << " to "
            << FixedText(slider.slider_max, percent, decimals) << ", default "
            << FixedText(slider.dephault, percent, decimals) << " (" << Hex(slider.dephault)
            << "), " << decimals << " decimal" << (decimals == 1 ? "" : "s") << " shown\n";
    }
}

}  // namespace

// Unpacks the bit fields: major from bit 19, minor from 15, a third number from 11 that is left
// out when zero, stage from 9, and build in the low nine bits. For 0xC0600, the shifts and masks
// give 1, 8, 0, 3 and 0, hence "1.8, release, build 0". The two-bit stage mask keeps the index
// within the four names.
std::string DescribeVersion(uint32_t version) {
    static const char* const kStages[] = {"develop", "alpha", "beta", "release"};
    return std::to_string(version >> 19 & 0x7) + "." + std::to_string(version >> 15 & 0xF) +
           (version >> 11 & 0xF ? "." + std::to_string(version >> 11 & 0xF) : "") + ", " +
           kStages[version >> 9 & 0x3] + ", build " + std::to_string(version & 0x1FF);
}

std::string DescribeOutFlags(uint32_t flags) {
    struct Flag {
        uint32_t bit;
        const char* name;
    };
    static const Flag kFlags[] = {
        {PF_OutFlag_NON_PARAM_VARY, "NON_PARAM_VARY"},
        {PF_OutFlag_SEQUENCE_DATA_NEEDS_FLATTENING, "SEQUENCE_DATA_NEEDS_FLATTENING"},
        {PF_OutFlag_I_DO_DIALOG, "I_DO_DIALOG"},
        {PF_OutFlag_DISPLAY_ERROR_MESSAGE, "DISPLAY_ERROR_MESSAGE"},
        {PF_OutFlag_REFRESH_UI, "REFRESH_UI"},
        {PF_OutFlag_I_AM_OBSOLETE, "I_AM_OBSOLETE"},
        {PF_OutFlag_FORCE_RERENDER, "FORCE_RERENDER"},
        {PF_OutFlag_DEEP_COLOR_AWARE, "DEEP_COLOR_AWARE"},
        {PF_OutFlag_SEND_UPDATE_PARAMS_UI, "SEND_UPDATE_PARAMS_UI"},
    };
    std::string text;
    // Starts as the whole word and loses each bit that gets a name. What remains is printed once,
    // as a single hex number, so no set bit goes missing from the text.
    uint32_t rest = flags;
    for (const Flag& flag : kFlags) {
        if (flags & flag.bit) {
            text += (text.empty() ? "" : ", ") + std::string(flag.name);
            rest &= ~flag.bit;
        }
    }
    if (rest) text += (text.empty() ? "" : ", ") + Hex(rest);
    return text.empty() ? "none" : text;
}

std::string DescribeModule(refhost::Effect& effect) {
    std::ostringstream out;
    const refhost::Pipl& pipl = effect.module().pipl();
    out << "Module " << effect.module().path().string() << "\n\n";

    out << "PiPL: " << pipl.properties.size() << " properties, list version " << pipl.listVersion
        << "\n";
    // Iterates by reference because DescribeProperty recognizes the first property of a key by its
    // address.
    for (const refhost::PiplProperty& property : pipl.properties) {
        const auto [value, meaning] = DescribeProperty(pipl, property);
        char head[64];
        // With a four-character key and a length of up to three digits this prefix is 19
        // characters wide, which is the indent of the line below it; the meaning then stands right
        // under the value. Change both together.
        std::snprintf(head, sizeof head, "  %-4s  %3u bytes  ",
                      refhost::FourCharText(property.key).c_str(), property.length);
        out << head << value << "\n" << std::string(19, ' ') << meaning << "\n";
    }

    const refhost::RegistrationRecord& reg = effect.registration();
    out << "\nRegistration (PluginDataEntryFunction2, result " << reg.result << ")\n"
        << "  name            " << reg.name << "\n"
        << "  match name      " << reg.matchName << "\n"
        << "  category        " << reg.category << "\n"
        << "  entry point     " << reg.entryPointName << "\n"
        << "  kind            " << refhost::FourCharText(uint32_t(reg.kind)) << "\n"
        << "  interface       " << reg.apiVersionMajor << "." << reg.apiVersionMinor << "\n"
        << "  reserved info   " << reg.reservedInfo << "\n"
        << "  support URL     " << reg.supportUrl << "\n";

    out << "\nGlobal Setup\n"
        << "  version         " << Hex(effect.version()) << " ("
        << DescribeVersion(effect.version()) << ")\n"
        << "  out-flags       " << Hex(uint32_t(effect.outFlags())) << " ("
        << DescribeOutFlags(uint32_t(effect.outFlags())) << ")\n"
        << "  out-flags 2     " << Hex(uint32_t(effect.outFlags2())) << "\n";

    out << "\nAbout\n";
    std::string about = effect.About();
    size_t start = 0;
    // The text's lines are split at carriage returns. "A\rB" has size 3: the first pass prints A
    // and moves start to 2, the second prints B and moves it to 4, which ends the loop. Because of
    // `<=`, an empty text still prints one blank line, and so does a trailing carriage return.
    while (start <= about.size()) {
        size_t end = about.find('\r', start);
        if (end == std::string::npos) end = about.size();
        out << "  " << about.substr(start, end - start) << "\n";
        start = end + 1;
    }

    const refhost::ParameterSet& params = effect.parameters();
    out << "\nParameters (" << params.Count() << ", the input layer included)\n";
    for (PF_ParamIndex i = 0; i < params.Count(); ++i) DescribeParameter(out, params, i);
    return out.str();
}

}  // namespace afterglaze::cli
