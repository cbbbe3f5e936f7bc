// Numbers as printf writes them in the C locale, character for character,
// into a caller's buffer: for writers of millions of coordinates, without
// the locale switch, the format parse and a string per number.
#ifndef PLATFORM_NUMBERTEXT_H
#define PLATFORM_NUMBERTEXT_H

// Room FormatFixed needs: the longest fixed form of a double with up to 40 decimals.
constexpr int kFixedChars = 400;

// "%.*f" of value (decimals limited to 0..40) at text; returns the end.
char *FormatFixed(char *text, double value, int decimals);
// "%d" of value at text (room for 11 characters); returns the end.
char *FormatInt(char *text, int value);

#endif
