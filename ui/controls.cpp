/*
 * Holds the fixed description of the main window's controls as one constant table and gives access
 * to it in two ways. ControlTable hands out the rows in order for creating the controls, and
 * FindControl looks one up by its number. The row order sets creation and focus order and differs
 * from the numbering, so a control's number must not be used as an index.
 */
#include "ui/controls.h"

#include <array>

namespace vx {
namespace {

// Shared by the fields that ReadOptions reads as numbers. The reading doesn't rely on the style: a
// text such as "abc" still gets through FieldNumber, as 0.
constexpr uint32_t kNumberField = kStyleDigitsOnly | kStyleCentered;
constexpr uint32_t kOutputStyle = kStyleMultiLine | kStyleAutoVScroll | kStyleVScroll |
                                  kStyleHScroll | kStyleCentered | kStyleRightAligned;

// The texts and tooltips are the program's own and are kept exactly, capitals and all.
constexpr std::array<ControlRow, kControlCount> kTable{{
    {DataPrefixList, u"DataPrefixList", ControlKind::DropDownList, 5, 5, 180, 20, u"", kStyleNone,
     u"data prefix"},
    {BytesPerLineField, u"BytesPerLineField", ControlKind::TextField, 190, 5, 60, 20,
     kInitialBytesPerLine, kNumberField, u"Bytes per line"},
    {LineNumberList, u"LineNumberList", ControlKind::DropDownList, 5, 30, 120, 20, u"", kStyleNone,
     u"line number"},
    {StartFromField, u"StartFromField", ControlKind::TextField, 130, 30, 50, 20, kInitialLineStart,
     kNumberField, u"Start From"},
    {NumberStepField, u"NumberStepField", ControlKind::TextField, 185, 30, 50, 20, kInitialLineStep,
     kNumberField, u"Number step"},
    {NumberBaseList, u"NumberBaseList", ControlKind::DropDownList, 10, 55, 90, 20, u"", kStyleNone,
     u"Bin Dec Hex"},
    {HexFormatList, u"HexFormatList", ControlKind::DropDownList, 110, 55, 50, 20, u"", kStyleNone,
     u"Hex Format"},
    {BinaryPrefixField, u"BinaryPrefixField", ControlKind::TextField, 170, 55, 50, 20,
     kInitialBinaryPrefix, kStyleCentered, u"Binary prefix"},
    {DecimalWidthField, u"DecimalWidthField", ControlKind::TextField, 225, 55, 50, 20,
     kInitialDecimalWidth, kNumberField, u"Decimal autocomplete"},
    {StayOnTopBox, u"StayOnTopBox", ControlKind::CheckBox, 510, 0, 50, 20, u"T", kStyleNone,
     u"Stay on top"},
    {AutosaveBox, u"AutosaveBox", ControlKind::CheckBox, 510, 20, 50, 20, u"A", kStyleNone,
     u"Autosave"},
    {ArrayModeBox, u"ArrayModeBox", ControlKind::CheckBox, 510, 40, 50, 20, u"C", kStyleNone,
     u"Arrays for C/Pascal"},
    // "hujcy" is the program's own first text of the output field, shown until the first
    // conversion; it is kept on purpose, not a slip to be mended.
    {OutputField, u"OutputField", ControlKind::TextField, 10, 80, 580, 310, u"hujcy", kOutputStyle,
     u"Drag'n'drop file to start"},
}};

}  // namespace

std::span<const ControlRow> ControlTable() { return kTable; }

// Searches row by row since position and number differ: BytesPerLineField is number 4 but stands
// second. The returned pointer refers to the constant table and stays valid while the program
// runs.
const ControlRow* FindControl(int number) {
  for (const ControlRow& row : kTable) {
    if (row.number == number) return &row;
  }
  return nullptr;
}

}  // namespace vx
