// The WebAssembly module of the page: page_session's calls for JavaScript. The page's worker
// provides Module.readPageFile(id, offset, bytes) (the count read, or -1) and
// Module.writeOutput(bytes); both views are valid only during the call.
#include <emscripten/bind.h>
#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <string>
#include <vector>

#include "cli/vxt_decode.h"
#include "conversion/output_name.h"
#include "core/style.h"
#include "core/utf8.h"
#include "settings/settings_file.h"
#include "ui/controls.h"
#include "web/binding/page_session.h"

using emscripten::val;

// Pointers reach JavaScript as plain numbers, so subarray makes a view straight onto the module's
// memory and the page fills the C++ buffer without a further copy. The offset travels as a double
// because that is JavaScript's number type; it is exact up to 2^53.
EM_JS(int, vx_read_page_file, (int id, double offset, uint8_t* buffer, size_t size),
      { return Module.readPageFile(id, offset, HEAPU8.subarray(buffer, buffer + size)); });

// The result is narrowed to 1 or 0 by truthiness, so a writeOutput that returns nothing counts as
// a failed write.
EM_JS(int, vx_write_output, (const char* bytes, size_t size),
      { return Module.writeOutput(HEAPU8.subarray(bytes, bytes + size)) ? 1 : 0; });

namespace vx {
namespace {

std::string Utf8(const Text& text) { return Utf8FromText(text); }

// The array must be present: reading length from undefined or null throws in JavaScript. An empty
// array gives an empty vector.
std::vector<Text> TextsOf(const val& array) {
  std::vector<Text> texts;
  const auto length = array["length"].as<unsigned>();
  for (unsigned i = 0; i < length; ++i) texts.push_back(TextFromUtf8(array[i].as<std::string>()));
  return texts;
}

val ArrayOf(const std::vector<Text>& texts) {
  val array = val::array();
  for (const Text& text : texts) array.call<void>("push", Utf8(text));
  return array;
}

// Embind turns a Uint8Array into a std::string byte for byte, zero bytes included, so the string
// here is a byte container and not text.
std::string BytesOf(const val& typedArray) {
  return typedArray.isNull() || typedArray.isUndefined() ? std::string()
                                                         : typedArray.as<std::string>();
}

val TypedArrayOf(const std::string& bytes) {
  // The view only points into the module's memory and would dangle once bytes is destroyed.
  // Constructing a new Uint8Array from it copies the contents, so the array that JavaScript
  // receives stays valid.
  val view(
      emscripten::typed_memory_view(bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data())));
  return val::global("Uint8Array").new_(view);
}

// The page's files: files is an array of {path, id, size}; settings the bytes of vxt.ini, or
// null when there is none.
PageFileSystem FilesOf(const val& files, const val& settings) {
  // The reader captures nothing, so the file system can be returned by value without holding a
  // reference into this call.
  PageFileSystem system(
      [](int32_t id, uint64_t offset, std::span<uint8_t> buffer) -> std::optional<size_t> {
        const int count =
            vx_read_page_file(id, static_cast<double>(offset), buffer.data(), buffer.size());
        // A negative count becomes nullopt, while 0 stays an ordinary count, which keeps a failed
        // read distinct from one that found no bytes.
        if (count < 0) return std::nullopt;
        return static_cast<size_t>(count);
      });
  // Callers that need only the settings pass undefined here and get a system without page files.
  if (!files.isUndefined()) {
    const auto length = files["length"].as<unsigned>();
    for (unsigned i = 0; i < length; ++i) {
      const val file = files[i];
      // The size is taken as a double, not a 32-bit integer, so files of 4 GiB and more keep their
      // true size.
      system.AddPageFile(TextFromUtf8(file["path"].as<std::string>()), file["id"].as<int32_t>(),
                         static_cast<uint64_t>(file["size"].as<double>()));
    }
  }
  // Null adds no settings file at all, whereas a zero-length array adds an empty one.
  if (!settings.isNull() && !settings.isUndefined()) {
    system.AddMemoryFile(kPageSettingsName, BytesOf(settings));
  }
  return system;
}

// Runs vxt: {exitCode, errors}.
val Run(val arguments, val files, val settings) {
  PageFileSystem system = FilesOf(files, settings);
  // Output leaves through this callback while RunInPage is working, and false tells it that the
  // page did not take the bytes. The returned object therefore carries only the exit code and the
  // messages.
  const PageRunResult result = RunInPage(TextsOf(arguments), system, [](std::string_view bytes) {
    return vx_write_output(bytes.data(), bytes.size()) != 0;
  });
  val out = val::object();
  out.set("exitCode", result.exitCode);
  out.set("errors", ArrayOf(result.errors));
  return out;
}

// These names are a contract with ExportSettings, which maps the same strings back to numbers. A
// value outside the three enumerators falls through the switch to the empty string.
const char* BaseName(NumberBase base) {
  switch (base) {
    case NumberBase::Binary:
      return "bin";
    case NumberBase::Decimal:
      return "dec";
    case NumberBase::Hexadecimal:
      return "hex";
  }
  return "";
}

// ExportSettings reads these names back too, so a changed or added name has to be changed there as
// well.
const char* LineNumbersName(LineNumberMode mode) {
  switch (mode) {
    case LineNumberMode::NoLineNumber:
      return "none";
    case LineNumberMode::NumberFirst:
      return "first";
    case LineNumberMode::NumberAfter:
      return "after";
  }
  return "";
}

// The options a run with these flags converts with, as the page's controls show them.
val Options(val arguments, val settings) {
  PageFileSystem system = FilesOf(val::undefined(), settings);
  const PageOptions shown = OptionsShown(TextsOf(arguments), system);
  val out = val::object();
  // On an error the object holds nothing but the error key, so the caller must test for it before
  // reading any option.
  if (!shown.error.empty()) {
    out.set("error", Utf8(shown.error));
    return out;
  }
  const ConversionOptions& o = shown.options;
  out.set("base", BaseName(o.numberBase));  // "": none selected
  out.set("perLine", o.bytesPerLine);
  out.set("prefix", Utf8(o.dataPrefix));
  out.set("prefixes", ArrayOf(shown.dataPrefixes));
  out.set("hexTemplates", ArrayOf(shown.hexTemplates));
  // The sign is tested before the cast, since a negative index would become a huge size_t. With
  // three templates, 0 to 2 select one, while -1 and 3 both count as no selection.
  const bool hexSelected =
      o.hexFormatIndex >= 0 && static_cast<size_t>(o.hexFormatIndex) < shown.hexTemplates.size();
  if (hexSelected) {
    out.set("hexTemplate", Utf8(shown.hexTemplates[static_cast<size_t>(o.hexFormatIndex)]));
  } else {
    // Null keeps "no template selected" apart from a template that is itself empty text.
    out.set("hexTemplate", val::null());
  }
  out.set("binaryPrefix", Utf8(o.binaryPrefix));
  out.set("decimalWidth", o.decimalWidth);
  out.set("lineNumbers", LineNumbersName(o.lineNumberMode));
  out.set("start", o.lineStart);
  out.set("step", o.lineStep);
  out.set("array", o.arrayMode);
  out.set("lowercase", o.lowercaseHex);
  out.set("eol", o.lineEnd == LineEnd::Lf ? "lf" : "crlf");
  out.set("maxLine", shown.maxLine);
  out.set("styleChosen", shown.styleChosen);
  return out;
}

// Anything but a string, such as a missing key, null or a number, gives the empty text instead of
// a failed conversion.
Text TextField(const val& object, const char* key) {
  const val value = object[key];
  return value.isString() ? TextFromUtf8(value.as<std::string>()) : Text();
}

// The settings file (null: none) with the page's controls written into it; state holds the
// controls as Options gives them, and web the page's own keys for the group [web].
val ExportSettings(val settings, val state, val web) {
  PageFileSystem system = FilesOf(val::undefined(), settings);
  PageControls controls;
  controls.dataPrefix = TextField(state, "prefix");
  // Unlike the text fields, both lists have no fallback and must be present in state as arrays.
  controls.dataPrefixes = TextsOf(state["prefixes"]);
  controls.hexTemplate = TextField(state, "hexTemplate");
  controls.hexTemplates = TextsOf(state["hexTemplates"]);
  const Text base = TextField(state, "base");
  // This reverses BaseName: "bin", "dec" and "hex" become 0, 1 and 2. Any other text, including
  // the empty string that stands for no selection, becomes -1.
  controls.numberBase = base == u"bin" ? 0 : base == u"dec" ? 1 : base == u"hex" ? 2 : -1;
  const Text lines = TextField(state, "lineNumbers");
  controls.lineNumberMode = lines == u"none"    ? 0
                            : lines == u"first" ? 1
                            : lines == u"after" ? 2
                                                : -1;
  controls.bytesPerLine = TextField(state, "perLine");
  controls.lineStart = TextField(state, "start");
  controls.lineStep = TextField(state, "step");
  controls.binaryPrefix = TextField(state, "binaryPrefix");
  controls.decimalWidth = TextField(state, "decimalWidth");
  controls.arrayMode = state["array"].as<bool>();
  std::vector<std::pair<Text, Text>> extra;
  // Object.keys lists the object's own enumerable keys, and extra keeps their order.
  const val keys = val::global("Object").call<val>("keys", web);
  const auto count = keys["length"].as<unsigned>();
  for (unsigned i = 0; i < count; ++i) {
    const std::string key = keys[i].as<std::string>();
    extra.emplace_back(TextFromUtf8(key), TextField(web, key.c_str()));
  }
  return TypedArrayOf(SettingsWithControls(system, controls, u"web", extra));
}

// The page's own keys in the group [web] of the settings file: {key: value}.
val WebKeys(val settings, val keys) {
  PageFileSystem system = FilesOf(val::undefined(), settings);
  val out = val::object();
  SettingsFile file(system);
  // The group can be selected only after the file has opened, and the short circuit keeps that
  // order. If either step fails, the page gets an empty object.
  if (!file.Open(kPageSettingsName) || !file.SelectGroup(u"web")) return out;
  for (const Text& key : TextsOf(keys)) {
    // A line break cannot occur inside a one-line value, so it serves as the default that marks an
    // absent key. A key with an empty value differs from it and is still reported, as "".
    const Text missing = u"\n";
    const Text value = file.ReadText(key, missing);
    if (value != missing) out.set(Utf8(key), Utf8(value));
  }
  return out;
}

val UserStyles(val settings) {
  PageFileSystem system = FilesOf(val::undefined(), settings);
  return ArrayOf(UserStyleNames(system));
}

// The built-in styles: [{name, description}].
val BuiltInStyleList() {
  val array = val::array();
  for (const Style& style : BuiltInStyles()) {
    val entry = val::object();
    entry.set("name", Utf8(style.name));
    entry.set("description", Utf8(style.description));
    array.call<void>("push", entry);
  }
  return array;
}

// The desktop program's tooltips by control name.
val ToolTips() {
  val out = val::object();
  // The control name is the property key, so if two rows shared a name the later tooltip would
  // replace the earlier one.
  for (const ControlRow& row : ControlTable()) out.set(Utf8(row.name), Utf8(row.toolTip));
  return out;
}

// The name of the text vxt writes for an input, and of the bytes decoding gives back (the
// empty text when the name has no ".inc" ending).
std::string OutputName(std::string input) { return Utf8(OutputFileName(TextFromUtf8(input))); }
std::string DecodedName(std::string input) {
  const std::optional<Text> name = DecodedOutputPath(TextFromUtf8(input));
  // Nullopt has no direct counterpart in the string result, so the page sees an empty string,
  // which is falsy in JavaScript.
  return name ? Utf8(*name) : std::string();
}

}  // namespace
}  // namespace vx

// The quoted names are what JavaScript calls on Module. The C++ functions can be renamed freely,
// but changing a quoted name breaks the page's calls.
EMSCRIPTEN_BINDINGS(voxtrel) {
  emscripten::function("run", &vx::Run);
  emscripten::function("options", &vx::Options);
  emscripten::function("exportSettings", &vx::ExportSettings);
  emscripten::function("webKeys", &vx::WebKeys);
  emscripten::function("userStyles", &vx::UserStyles);
  emscripten::function("builtInStyles", &vx::BuiltInStyleList);
  emscripten::function("toolTips", &vx::ToolTips);
  emscripten::function("outputName", &vx::OutputName);
  emscripten::function("decodedName", &vx::DecodedName);
}
