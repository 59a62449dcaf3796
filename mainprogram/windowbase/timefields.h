#pragma once
// Date and time fields that take typed digits where the user clicked.
//
// Qt's date and time field only takes digits into a selected part (hours,
// minutes, day ...); after a click the cursor stands in the text with
// nothing selected, so typed digits were refused and only the arrow keys
// changed the value. A click selects the part under the mouse instead, as
// the pickers users know do, and typing overwrites it.

class QDateTimeEdit;

void TypeOverClickedSection(QDateTimeEdit *field);
