/*
 * Gives every caller the same MainFormValues, built on first use.
 */
#include "mainprogram/flight/mainformvalues.h"


MainFormValues &mainFormValues()
{
    static MainFormValues v;
    return v;
}
