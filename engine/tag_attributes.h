// What each built-in tag takes after its name (engine/tag_attributes.cpp): its attribute keys and
// what their values are, for tools that read scenarios without playing them. One table beside the
// tag rows, so that a tag cannot be added without saying what it takes.
#pragma once
#include <span>
#include <string_view>

// What an attribute's value is.
enum class AttributeRole : unsigned char {
  Flag,         // a word without a value ("NOLOOK", "CLICK")
  Value,        // an expression: numbers, quoted text, variables, system values
  Word,         // a raw word that is no expression ("ALIGN=LEFT")
  SetsVariable, // the name of a variable the tag sets ("RES=")
  Label,        // a label of this file ("NAME=")
  Target,       // a jump: "#LABEL", "FILE" or "FILE#LABEL"
  Picture,      // an image file, a #RRGGBB colour or a buffer number
  Media,        // a sound, MIDI or video file, or a CD track ("PLAY FILE=")
  Voice,        // a voice file
  // The tag's text after its name is written in a syntax of its own, not as attributes.
  Assignment,   // "SET NAME=expression", "CONST NAME=expression"
  Erasure,      // "ERASE NAME"
  Expression,   // "? expression"
  Condition,    // "IF left operator right"
  Comment,      // "!-- text -->"
};

struct TagAttribute {
  const char* tag;
  const char* key;  // with its "=" for valued attributes; null for a tag that takes nothing
  AttributeRole role;
};

// Every built-in tag's attributes: rows of one tag follow each other.
std::span<const TagAttribute> builtInTagAttributes();
// The tags the game's extension module adds, for games that name one.
std::span<const TagAttribute> extensionTagAttributes();
