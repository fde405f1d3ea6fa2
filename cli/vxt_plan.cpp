/*
 * Decides everything a run converts with before an input is converted, and turns unusable
 * combinations into a one-line Failure. PlanRun settles what all inputs share, in layers where the
 * later wins: style or stored settings, then flags, then the form. PlanInput takes that plan and
 * adds one input's name, slice, values per line and byte limits; CheckInputSize then holds the
 * real file against those limits. The order matters, since PlanInput relies on the style and form
 * checks PlanRun has made.
 */
#include "cli/vxt_plan.h"

#include <limits>

#include "cli/vxt_options.h"
#include "cli/vxt_style.h"
#include "core/include_decoder.h"
#include "core/slice_source.h"

namespace vx {
namespace {

// Why the form cannot be used as asked: it needs a built-in style that has it, and writes a
// text of its own, which the array's flags do not shape.
Text PlanForm(const VxtArguments& arguments, RunPlan& plan, ByteForm form) {
  if (form == ByteForm::Array) return {};
  const Text word(ByteFormWord(form));
  // The name is looked up again because plan.style may also hold a style that is not built in.
  if (!plan.style || !FindBuiltInStyle(plan.style->name)) {
    return u"--form " + word + u" needs a built-in --style";
  }
  if (Text problem = CheckStyleForm(plan.style->name, form); !problem.empty()) return problem;
  if (const char16_t* flag = ArrayFlagGiven(arguments)) {
    return Text(flag) + u" shapes the array form only, not --form " + word;
  }
  // Set last, so a form other than Array implies that plan.style is set; later code dereferences
  // it on that ground.
  plan.form = form;
  return {};
}

// "nasm, gas and ca65".
Text BareStyleNames() {
  Text names;
  for (const Style& style : BuiltInStyles()) {
    if (!style.bareHeader.empty()) names += (names.empty() ? u"" : u", ") + style.name;
  }
  return names;
}

}  // namespace

// The first flag given that shapes the array's values or lines, or null.
const char16_t* ArrayFlagGiven(const VxtArguments& arguments) {
  const OptionOverrides& o = arguments.overrides;
  const TextAroundOverrides& around = arguments.around;
  // The order decides which flag a message names: --array with --base reports --base. Presence
  // counts, not the value, so --per-line with the style's own number is still a given flag.
  const std::pair<bool, const char16_t*> flags[] = {
      {o.numberBase.has_value(), u"--base"},
      {o.bytesPerLine.has_value(), u"--per-line"},
      {o.dataPrefix.has_value(), u"--prefix"},
      {o.hexTemplate.has_value(), u"--hex-format"},
      {o.binaryPrefix.has_value(), u"--binary-prefix"},
      {o.decimalWidth.has_value(), u"--decimal-width"},
      {o.lineNumberMode.has_value(), u"--line-numbers"},
      {o.lineStart.has_value(), u"--start"},
      {o.lineStep.has_value(), u"--step"},
      {o.arrayMode.has_value(), u"--array"},
      {o.lowercaseHex.has_value(), u"--lowercase"},
      {o.separator.has_value(), u"--separator"},
      {around.header.has_value(), u"--header"},
      {around.footer.has_value(), u"--footer"},
      {around.maxLine.has_value(), u"--max-line"},
      {around.bare, u"--table-only"},
  };
  for (const auto& [given, name] : flags) {
    if (given) return name;
  }
  return nullptr;
}

// The path a build opens from any folder: path itself when absolute, else from currentFolder.
Text AbsolutePath(const Text& currentFolder, const Text& path) {
  // The length tests guard the index reads, and an empty path counts as relative. No separator is
  // added: "/work/" and "in.bin" give "/work/in.bin", so currentFolder has to end in one.
  const bool absolute =
      (!path.empty() && (path[0] == u'/' || path[0] == u'\\')) ||
      (path.size() > 2 && path[1] == u':' && (path[2] == u'/' || path[2] == u'\\'));
  return absolute ? path : currentFolder + path;
}

Result<RunPlan> PlanRun(const VxtArguments& arguments, FileSystem& files,
                        const std::optional<Text>& settingsPath) {
  RunPlan plan;
  const TextAroundOverrides& around = arguments.around;
  if (around.style) {
    Result<Style> style = ChooseStyle(files, settingsPath, *around.style);
    if (!style) return Failure{style.error()};
    plan.style = std::move(*style);
    // Copied out of the style, so the flags change the plan while plan.style keeps the style's own
    // values.
    plan.options = plan.style->options;
    plan.header = plan.style->header;
    plan.footer = plan.style->footer;
    plan.maxLine = plan.style->maxLine;
  } else {
    plan.options = StoredOptions(files, settingsPath);
  }
  ApplyOverrides(arguments.overrides, plan.options);
  if (arguments.mode == VxtMode::Decode && plan.style && !plan.style->writesValues) {
    return Failure{u"style " + plan.style->name + u" declares no bytes: decode its other half"};
  }
  // Comes before --header and --footer, so a text given by flag still wins over the bare one.
  if (around.bare) {
    if (!plan.style || plan.style->bareHeader.empty()) {
      return Failure{u"--table-only applies to the styles with sections and exports: " +
                     BareStyleNames()};
    }
    plan.header = plan.style->bareHeader;
    plan.footer = plan.style->bareFooter;
  }
  if (around.header) plan.header = *around.header;
  if (around.footer) plan.footer = *around.footer;
  // The flag may tighten a checked style's limit but not widen it: pascal's 1023 refuses 1024.
  if (around.maxLine) {
    // A built-in style's own limit is what its target reads: a longer one is refused, not taken.
    if (plan.style && plan.style->limits.checked && plan.maxLine > 0 &&
        *around.maxLine > plan.maxLine) {
      return Failure{u"--max-line " + DecimalText(*around.maxLine) +
                     u" is longer than the lines of " + DecimalText(plan.maxLine) +
                     u" characters that style " + plan.style->name + u"'s target reads"};
    }
    plan.maxLine = *around.maxLine;
  }
  // The header is final here, so one given with --header is held to the same rule as a style's.
  if (around.zeroTerminated) {
    // The zero is one more value than ${size} counts: a declaration that states the size
    // before the values would declare one too few, and line numbers count only the data.
    if (UsesSize(plan.header)) {
      return Failure{u"--zero-terminated cannot go with a header that states the size" +
                     (plan.style ? u" (style " + plan.style->name + u")" : Text())};
    }
    if (plan.style && plan.style->limits.highestLineNumber != 0) {
      return Failure{u"--zero-terminated does not apply to the line-numbered style " +
                     plan.style->name};
    }
    if (arguments.mode == VxtMode::Decode) {
      return Failure{u"--zero-terminated applies to conversions"};
    }
  }
  if (plan.style) {
    if (Status fits = CheckStyleOptions(*plan.style, plan.options); !fits)
      return Failure{fits.error()};
  }
  if (around.form) {
    if (Text error = PlanForm(arguments, plan, *around.form); !error.empty()) {
      return Failure{std::move(error)};
    }
  }
  // The form is compared first: any form but Array has passed PlanForm, so plan.style is set when
  // its name is read.
  if (around.objectFormat && (plan.form != ByteForm::Incbin || plan.style->name != u"gas")) {
    return Failure{u"--object-format applies to --form incbin in style gas"};
  }
  return plan;
}

namespace {

// Sets what the plan's form adds to the text around the values; a Failure when the input cannot
// take the form.
Status PlanFormInput(const RunPlan& plan, const VxtArguments& arguments, const Text& input,
                     const Text& currentFolder, TextAround& text) {
  const Text& style = plan.style->name;
  text.form = plan.form;
  text.formStyle = style;
  text.objectFormat = arguments.around.objectFormat.value_or(ObjectFormat::Elf);
  // PlanInput has set these limits for a style's array text; a form writes its own text, so they
  // are dropped and only embed gets a refusal back.
  text.mostBytes.reset();
  text.emptyRefusal.clear();
  if (plan.form == ByteForm::Embed) {
    text.emptyRefusal = u"no bytes to convert, and #embed cannot declare an empty array";
  }
  if (!IncludesInputFile(plan.form)) return Ok();
  const Text word(ByteFormWord(plan.form));
  if (input == kStandardStream) {
    return Failure{u"--form " + word + u" includes the input file, which standard input is not"};
  }
  text.includedPath = AbsolutePath(currentFolder, input);
  Text error = CheckFormPath(style, plan.form, text.includedPath);
  // A length that is given counts as a slice whatever its value, an offset only when it is not 0.
  // A path problem is reported first.
  if (error.empty() && (arguments.around.offset != 0 || arguments.around.length)) {
    error = CheckFormSlice(style, plan.form);
  }
  if (!error.empty()) return Failure{std::move(error)};
  return Ok();
}

}  // namespace

// Measures the header with the largest 64-bit size, 20 digits, so "xx${size}" takes 22 characters.
// The result therefore does not depend on the real size, and a decoder that knows only the name
// arrives at the same number.
std::optional<int32_t> ValuesPerLineFor(const RunPlan& plan, const Text& name) {
  // The longest first line the header can leave, whatever the slice's size.
  const Text widest = ExpandTemplate(plan.header, {name, std::numeric_limits<uint64_t>::max()},
                                     plan.options.lineEnd);
  const int32_t highestLineNumber = plan.style ? plan.style->limits.highestLineNumber : 0;
  return ValuesPerLineWithin(plan.options, plan.maxLine, FirstLineHead(widest), highestLineNumber);
}

Result<InputPlan> PlanInput(const RunPlan& plan, const VxtArguments& arguments, const Text& input,
                            const Text& currentFolder) {
  const TextAroundOverrides& around = arguments.around;
  const bool standardInput = input == kStandardStream;
  // A negative offset counts back from the end, which a stream does not reveal beforehand.
  if (standardInput && around.offset < 0) {
    return Failure{u"a negative --offset needs an input of known size, not standard input"};
  }
  InputPlan result{plan.options, {plan.header, plan.footer, {}, {around.offset, around.length}}};
  TextAround& text = result.around;
  // --name wins; standard input has no path to derive a name from; "dir/font.bin" gives font_bin.
  text.name = around.name ? *around.name : standardInput ? Text(kDefaultName) : DerivedName(input);
  text.zeroTerminated = around.zeroTerminated;
  if (plan.style) {
    if (Text problem = MessageOf(CheckName(*plan.style, text.name)); !problem.empty()) {
      if (!around.name) problem += u" (name it with --name)";
      return Failure{std::move(problem)};
    }
  }
  if (text.name.size() > kLongestReadName) {
    return Failure{u"a name of " + DecimalText(static_cast<int64_t>(text.name.size())) +
                   u" characters is too long: at most " + DecimalText(kLongestReadName) +
                   u" are read back by --decode"};
  }
  // The name is still in the text to be read, so the plan uses an empty one, which takes no room.
  const bool nameFromText = arguments.mode == VxtMode::Decode && !around.name;
  const std::optional<int32_t> perLine = ValuesPerLineFor(plan, nameFromText ? Text() : text.name);
  if (!perLine) {
    // Without --max-line a limit can only have come from a style, since plan.maxLine starts at 0,
    // so plan.style is set where its name is read.
    return Failure{(around.maxLine ? u"--max-line " + DecimalText(plan.maxLine)
                                   : u"the line limit " + DecimalText(plan.maxLine) +
                                         u" of style " + plan.style->name) +
                   u" is too short for one value a line"};
  }
  if (plan.maxLine > 0) result.options.bytesPerLine = *perLine;
  if (plan.style) {
    // Needs the lowered values per line from just above: fewer values a line mean fewer bytes for
    // the same line numbers.
    text.mostBytes = MostBytesNumbered(*plan.style, result.options);
    text.writesValues = plan.style->writesValues;
    text.endsWithLineEnd = true;
    if (NeedsAByte(*plan.style) && text.writesValues) {
      text.emptyRefusal = EmptySliceRefusal(*plan.style);
    }
  }
  // Comes after the style's limits because PlanFormInput clears them.
  if (plan.form != ByteForm::Array) {
    if (Status form = PlanFormInput(plan, arguments, input, currentFolder, text); !form) {
      return Failure{form.error()};
    }
  }
  return result;
}

Status CheckInputSize(const RunPlan& plan, const InputPlan& input_plan, FileSystem& files,
                      const Text& input) {
  // Files are opened only when a limit could refuse them. Pipes and devices are left alone, since
  // opening or reading one could block or use up its data.
  const bool limited = input_plan.around.mostBytes || !input_plan.around.emptyRefusal.empty();
  if (!plan.style || !limited || input == kStandardStream ||
      files.KindOf(input) != PathKind::RegularFile) {
    return Ok();
  }
  const FileHandle file = files.Open(input, kReadShared);
  const std::optional<uint64_t> size = file ? file->Size() : std::nullopt;
  if (file) file->Close();
  if (!size) return Ok();
  const std::optional<SliceBounds> bounds = BoundsOf(input_plan.around.slice, size);
  if (!bounds) return Ok();
  return CheckSliceSize(*plan.style, input_plan.options, SliceSize(*bounds, *size));
}

}  // namespace vx
