#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// How the texts of boxes become numbers; every operation reads its boxes through these.
//
// A text reads as a number when it is: optional blanks, an optional sign, digits
// with an optional decimal point, an optional exponent, optional blanks.
// Nothing else: no hex, no separators, no trailing letters; the empty text is not a number.
// A number beyond the type's range reads as an infinity of its sign.

bool ReadsAsNumber(const QString &text);
std::optional<double> ReadNumber(const QString &text);
// Single precision, rounded once from the decimal text.
std::optional<float> ReadSingle(const QString &text);

double RoundDown(double value);     // toward minus infinity
double RoundHalfEven(double value); // 2.5 -> 2, 3.5 -> 4

// A request byte from a box: a text that is not a number, or whose rounded
// value lies outside 0 to 255, gives 0.
quint8 RoundedDownByte(const QString &text);
quint8 RoundedHalfEvenByte(const QString &text);
