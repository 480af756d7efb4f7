// Number-to-text converters for the host's parameter texts and the editor's
// read-outs. Every converter writes a terminated text and never more than
// `size` bytes (terminator included); a text that does not fit is cut short.
// The two-argument forms are the editor's value-display callbacks; they need a
// buffer of at least kValueTextSize bytes, which holds every text they make.
#pragma once

#include <cstddef>

constexpr std::size_t kValueTextSize = 32;

// The general number formatter: rounds half away from zero to `decimals`
// places and fits the digits into a short field ("Huge!" when they cannot fit).
void float2string2(float value, int decimals, char* text, std::size_t size);

// A linear gain as 6 * log2(gain) dB; zero or less gives a minus sign and the
// Mac OS Roman infinity sign (0x2D 0xB0).
void dB2string2(float gain, int decimals, char* text, std::size_t size);

// The editor's value-display callbacks.
void percentStringConvert(float value, char* text, std::size_t size);
void HzStringConvert(float value, char* text, std::size_t size);
void shapeStringConvert(float value, char* text, std::size_t size);
void smpStringConvert(float value, char* text, std::size_t size);
void dBStringConvert(float value, char* text, std::size_t size);
void msStringConvert(float value, char* text, std::size_t size);
void percentStringConvert(float value, char* text);
void HzStringConvert(float value, char* text);
void shapeStringConvert(float value, char* text);
void smpStringConvert(float value, char* text);
void dBStringConvert(float value, char* text);
void msStringConvert(float value, char* text);

// Further converters of the family for other controls.
void strictStringConvert(float value, char* text, std::size_t size);
void stepStringConvert(float value, char* text, std::size_t size);
void floatStringConvert(float value, char* text, std::size_t size);
void frequencyStringConvert(float value, char* text, std::size_t size);
void frequencyStringConvert2(float value, char* text, std::size_t size);
void panoramaStringConvert(float value, char* text, std::size_t size);
void slopeStringConvert(float value, char* text, std::size_t size);
// These three leave the text untouched between their named ranges and the
// numbers (0.125 <= value < 0.15).
void makeupStringConvert(float value, char* text, std::size_t size);
void releaseStringConvert(float value, char* text, std::size_t size);
void attackStringConvert(float value, char* text, std::size_t size);
void holdStringConvert(float value, char* text, std::size_t size);
void QStringConvert(float value, char* text, std::size_t size);

// The unrounded, untrimmed digit field of float2string2 (8 characters with the
// point); out of range " Huge!  ".
void float2string(float value, char* text, std::size_t size);

// Moves a value one unit of the last kept decimal away from zero when it lies
// within 0.00001 units of a half or above; the caller truncates afterwards.
double round(double value, int decimals);

// Reads "[-]digits[(.|,)digits]" or "[-]digitsk[digits]" (thousands). Returns the
// signed number; hands out the signed integer part and the fraction digits (as
// an integer, 0 after "k") through the pointers that are not null. Text without
// a digit reads as 0.
double getNumber(const char* text, int* integerPart, int* fractionDigits);
