// Numbers as printf writes them in the C locale, character for character,
// into a caller's buffer: for writers of millions of coordinates, without
// the locale switch, the format parse and a string per number.
#ifndef PLATFORM_NUMBERTEXT_H
#define PLATFORM_NUMBERTEXT_H

#include <cstdint>
#include <string>

// Room FormatFixed needs: the longest fixed form of a double with up to 40 decimals.
constexpr int kFixedChars = 400;

// "%.*f" of value (decimals limited to 0..40) at text; returns the end.
char *FormatFixed(char *text, double value, int decimals);
// What "%.*f" of value (decimals 0..17) writes, as numbers: whether it
// starts with '-', and the whole number |value| 10^decimals rounds to.
// False when that is 2^53 or more (or value is not finite): then only the
// text tells. Two values write the same text exactly when these agree, and
// the text reads back as the double nearest scaled / 10^decimals, negated.
bool FixedParts(double value, int decimals, bool *negative, uint64_t *scaled);
// "%.*f" of value, except that a value written as zero has no sign: the
// files we write never hold "-0" or "-0.000", which readers take for a
// different number, or for text.
std::string FixedText(double value, int decimals);
// Takes the sign off a fixed-point number text that holds only zeros.
void DropSignOfZero(std::string &text);
// "%d" of value at text (room for 11 characters); returns the end.
char *FormatInt(char *text, int value);

#endif
