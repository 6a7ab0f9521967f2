#pragma once
// Whole-yuan rounding of bill, check-in, payment and check-out totals.

// Nearest integer, an exact half going to the even neighbour.
double RoundHalfEven(double value);

// A total in whole yuan: RoundHalfEven(sum + 0.01). The 0.01 lifts a sum
// that is a hair below a half (float noise) over it, while a sum of x.49
// becomes exactly x.5 and goes to the even neighbour.
double RoundMoney(double sum);
