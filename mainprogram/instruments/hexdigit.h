#pragma once
// Hex digits as the instruments send them in text answers.

// 0 .. 15 for "0" .. "9", "A" .. "F" and "a" .. "f"; 255 for any other character.
int HexDigitValue(char c);
