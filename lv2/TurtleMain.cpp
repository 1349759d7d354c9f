// Writes the bundle's manifest.ttl and the plug-ins' description from the parameter table, so
// that titles, ranges and defaults exist in one place only.
//   ztv_lv2_turtle OUTDIR VERSION DSP_BINARY [UI_BINARY]
#include "ParameterDisplay.h"
#include "PluginUris.h"
#include "Ports.h"

#include "MeterMode.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace trv;
using namespace trv::lv2;

// Both the file main writes and the relative target of rdfs:seeAlso in the manifest, so the two
// files have to stay in one directory.
constexpr char kDescriptionFile[] = "ZelTorVex.ttl";

// Heads both documents. Any prefix used by the functions below has to be declared here, or a
// Turtle parser rejects the text.
const char kPrefixes[] = "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
                         "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
                         "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                         "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                         "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                         "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
                         "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n\n";

std::string ascii(const char16_t* text) {
    std::string out;
    for (; text && *text; ++text)
        out += *text < 0x80 ? static_cast<char>(*text) : '?';
    return out;
}

// "Input Gain" -> "input_gain"
std::string symbolOf(const std::string& title) {
    // Only spaces and ASCII capitals change: 'I' is 73 - 65 + 97 = 105, which is 'i'. The rest of
    // a title must already be letters, digits or underscores to give a valid LV2 symbol. Hosts
    // know ports by symbol, so changing a title in the table changes the port's identity too.
    std::string out;
    for (char c : title)
        out += c == ' ' ? '_' : static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return out;
}

// Enough digits to give back the same float.
std::string number(double value) {
    char text[32];
    // Nine significant digits identify any float: 0.1 comes out as 0.100000001, the value the port
    // really holds.
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(static_cast<float>(value)));
    std::string s = text;
    // A whole number prints without a point, so 1 becomes "1.0", a decimal in Turtle and not an
    // integer. Text with an exponent, such as 1e-05, is complete as it is.
    if (s.find_first_of(".e") == std::string::npos)
        s += ".0";
    return s;
}

// Escapes nothing, so the text must not contain a quote, a backslash or a line break.
std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// Both ends are included. Each line ends in a semicolon, so the points can stand between other
// properties of an open port.
void scalePoints(std::ostream& out, std::int32_t first, std::int32_t last) {
    for (std::int32_t mode = first; mode <= last; ++mode) {
        const std::string label = mode == kMeterModeNone ? "None" : meterModeName(mode);
        out << "        lv2:scalePoint [ rdfs:label " << quoted(label) << " ; rdf:value " << mode
            << " ] ;\n";
    }
}

// Writes the inside of one port. The port number leads through kControlSlots to a table row, whose
// display kind decides the unit or property. The last line may end in a semicolon, since Turtle
// allows one before a closing bracket.
void controlInput(std::ostream& out, std::uint32_t port) {
    const ParameterRow& row = kParameterTable[kControlSlots[port]];
    // LV2's enabled designation is on while the plug-in processes, the opposite sense of a bypass,
    // so this row's title and symbol are replaced. The default comes from defaultPortValue, which
    // Ui also starts from, and not from the row.
    const bool enabled = row.id == idOf(Parameter::bypass);
    const std::string title = enabled ? "Enabled" : ascii(row.title);
    out << "        a lv2:InputPort , lv2:ControlPort ;\n"
        << "        lv2:index " << port << " ;\n"
        << "        lv2:symbol " << quoted(enabled ? "enabled" : symbolOf(title)) << " ;\n"
        << "        lv2:name " << quoted(title) << " ;\n"
        << "        lv2:default " << number(defaultPortValue(port)) << " ;\n"
        << "        lv2:minimum " << number(row.minPlain) << " ;\n"
        << "        lv2:maximum " << number(row.maxPlain) << " ;\n";
    if (enabled)
        out << "        lv2:designation lv2:enabled ;\n";
    switch (row.display) {
    case DisplayKind::curvedGainDb:
    case DisplayKind::bodyDb:
    case DisplayKind::inputGainDb:
        out << "        units:unit units:db ;\n";
        break;
    case DisplayKind::percentDecimal:
    case DisplayKind::percentInteger:
        out << "        units:unit units:pc ;\n";
        break;
    case DisplayKind::meterModeName:
        out << "        lv2:portProperty lv2:integer , lv2:enumeration ;\n";
        // The setting starts at kMeterModeIn; the output port in meterOutputs also lists
        // kMeterModeNone.
        scalePoints(out, kMeterModeIn, kMeterModeOut);
        break;
    case DisplayKind::onOff:
    case DisplayKind::noText:
        out << "        lv2:portProperty lv2:toggled ;\n";
        break;
    }
}

void meterOutputs(std::ostream& out) {
    out << "        a lv2:OutputPort , lv2:ControlPort ;\n"
        << "        lv2:index " << kMeterPort << " ;\n"
        << "        lv2:symbol \"meter\" ;\n"
        << "        lv2:name \"Meter\" ;\n"
        << "        lv2:minimum -120.0 ;\n"
        << "        lv2:maximum 60.0 ;\n"
        << "        units:unit units:db\n"
        << "    ] , [\n"
        << "        a lv2:OutputPort , lv2:ControlPort ;\n"
        << "        lv2:index " << kMeterModePort << " ;\n"
        << "        lv2:symbol \"meter_reading_mode\" ;\n"
        << "        lv2:name \"Meter Reading Mode\" ;\n"
        << "        lv2:minimum " << kMeterModeNone << ".0 ;\n"
        << "        lv2:maximum " << kMeterModeOut << ".0 ;\n";
    scalePoints(out, kMeterModeNone, kMeterModeOut);
    out << "        lv2:portProperty lv2:integer , lv2:enumeration\n";
}

// Two channels give in_left, in_right, out_left and out_right; one gives plain in and out. kSides
// holds two names, so channels must not exceed 2.
void audioPorts(std::ostream& out, int channels) {
    static const char* const kSides[] = {"left", "right"};
    for (int direction = 0; direction < 2; ++direction) {
        for (int c = 0; c < channels; ++c) {
            const bool input = direction == 0;
            const std::string side = channels == 1 ? "" : std::string("_") + kSides[c];
            const std::string name = std::string(input ? "In" : "Out") +
                                     (channels == 1 ? "" : (c == 0 ? " Left" : " Right"));
            out << "    ] , [\n"
                << "        a lv2:AudioPort , " << (input ? "lv2:InputPort" : "lv2:OutputPort")
                << " ;\n"
                << "        lv2:index "
                << (input ? audioInputPort(c) : audioOutputPort(c, channels)) << " ;\n"
                << "        lv2:symbol " << quoted((input ? "in" : "out") + side) << " ;\n"
                << "        lv2:name " << quoted(name) << "\n";
        }
    }
}

// Keeps the brackets of the port list balanced across calls: this opens the first port, each
// control input is followed by the opening of the next, meterOutputs leaves its second port open,
// and audioPorts starts each port by closing the one before. Reordering the calls breaks that
// chain.
void plugin(std::ostream& out, const char* uri, const char* name, int channels, bool withUi) {
    out << "<" << uri << ">\n"
        << "    a lv2:LimiterPlugin , doap:Project ;\n"
        << "    doap:name " << quoted(name) << " ;\n"
        << "    doap:maintainer [ foaf:name \"ZELVANE AUDIO\" ] ;\n"
        << "    lv2:minorVersion " << ZTV_VERSION_MINOR << " ;\n"
        << "    lv2:microVersion " << ZTV_VERSION_PATCH << " ;\n"
        << "    lv2:optionalFeature lv2:hardRTCapable ;\n";
    if (withUi)
        out << "    ui:ui <" << kUiUri << "> ;\n";
    out << "    lv2:port [\n";
    for (std::uint32_t port = 0; port < kControlInputCount; ++port) {
        controlInput(out, port);
        out << "    ] , [\n";
    }
    meterOutputs(out);
    audioPorts(out, channels);
    out << "    ] .\n\n";
}

// The UI's binary is named in the manifest. Hosts resize an X11 UI's window without telling the
// UI, and the panel keeps its size: the host's window is not for the user to resize. Given no
// ui:parent, the UI shows itself in a window of its own when the host asks (ui:showInterface).
void ui(std::ostream& out) {
    out << "<" << kUiUri << ">\n"
        << "    a ui:X11UI ;\n"
        << "    lv2:requiredFeature ui:idleInterface ;\n"
        << "    lv2:optionalFeature ui:parent , ui:resize , ui:touch , ui:noUserResize ;\n"
        << "    lv2:extensionData ui:idleInterface , ui:showInterface";
    // The meter reaches the panel through these outputs, in either plug-in.
    for (const char* plugin : {kStereoUri, kMonoUri}) {
        // These have to match the symbols meterOutputs writes, since the port is found by them.
        // Two plug-ins with two symbols give four notifications.
        for (const char* symbol : {"meter", "meter_reading_mode"}) {
            out << " ;\n    ui:portNotification [ ui:plugin <" << plugin << "> ; lv2:symbol \""
                << symbol << "\" ; ui:protocol ui:floatProtocol ]";
        }
    }
    out << " .\n\n";
}

bool write(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // Closing flushes what is still buffered, so a full disk shows in the check below, as does a
    // file that did not open.
    file.close();
    if (!file) {
        std::fprintf(stderr, "ztv_lv2_turtle: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: ztv_lv2_turtle OUTDIR DSP_BINARY [UI_BINARY]\n");
        return 2;
    }
    const std::string dir = argv[1], dsp = argv[2];
    const bool withUi = argc == 4;

    std::ostringstream manifest;
    manifest << kPrefixes;
    for (const char* uri : {kStereoUri, kMonoUri}) {
        manifest << "<" << uri << ">\n"
                 << "    a lv2:Plugin ;\n"
                 << "    lv2:binary <" << dsp << "> ;\n"
                 << "    rdfs:seeAlso <" << kDescriptionFile << "> .\n\n";
    }
    if (withUi) {
        manifest << "<" << kUiUri << ">\n"
                 << "    a ui:X11UI ;\n"
                 << "    ui:binary <" << argv[3] << "> ;\n"
                 << "    rdfs:seeAlso <" << kDescriptionFile << "> .\n";
    }

    std::ostringstream description;
    description << kPrefixes;
    plugin(description, kStereoUri, kStereoName, 2, withUi);
    plugin(description, kMonoUri, kMonoName, 1, withUi);
    if (withUi)
        ui(description);

    // The description is written only after the manifest succeeded; a failure of either gives exit
    // code 1.
    return write(dir + "/manifest.ttl", manifest.str()) &&
                   write(dir + "/" + kDescriptionFile, description.str())
               ? 0
               : 1;
}
