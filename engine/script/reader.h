// The scenario reader: cuts the current scenario text into text runs and tags, keeps the label
// index, and offers the attribute operations every tag handler uses. Game thread.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct ResourceBlock;

// Puts `text` in place as the current scenario text (null: none) and measures it once, so that
// no step depends on the size of the file.
void setScenarioText(std::unique_ptr<ResourceBlock> text);

// Steps of the interpreter loop (command codes 0, 1, 2, 4 and the comment tag).
uint32_t readerOpen();       // returns the block size, 0 when the file could not be opened
void readerNext();
void readerReadText();
int readerReadTag();         // 1 for an unknown tag, else 0
void readerSkipComment();

// Pointer just after the first occurrence of `key` in the tag text, or null.
const char* findKey(const char* tagText, const char* key);
// Reads the value at `p` in the expression language. A string result goes to `out` (at most
// 255 bytes plus NUL; `out` may be null), a numeric result is returned.
int32_t readValue(const char* p, char* out);

// The line (from 1) of the scenario text on which the text run or tag being executed starts; 0
// without a scenario text.
uint32_t currentScenarioLine();
// "FILE:LINE:COL" of the text run or tag being executed (the column counts characters from 1);
// while a scenario is opened, the place of the tag that asked for it; empty without either.
std::string scenarioPlace();

void buildLabelIndex();
// Offset of the label in the scenario text, or the offset of its terminating NUL when unknown.
uint32_t findLabel(std::string_view label);

// Sets the scenario reference (FILE or FILE#LABEL). Refuses (false) references over 31 bytes;
// the caller traces the refusal.
bool setScenarioRef(std::string_view ref);
