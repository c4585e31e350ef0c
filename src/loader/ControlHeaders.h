/*
 * Includes each control class header that exists in the build and defines a matching KESTRO_HAS_
 * macro as 1 beside it. Each block stands alone, so a missing header leaves only its own macro
 * undefined. Including this file once gives the factory table every class that is present.
 */
#pragma once
// Control classes come from the controls library; a class it does not
// build yet creates nothing (its elements are skipped with a warning).
#if __has_include("controls/TdbButton.h")
#include "controls/TdbButton.h"
// An undefined macro reads as 0 in #if, so code can test KESTRO_HAS_TdbButton with #if as well as
// #ifdef.
#define KESTRO_HAS_TdbButton 1
#endif
#if __has_include("controls/TdbEdit.h")
#include "controls/TdbEdit.h"
#define KESTRO_HAS_TdbEdit 1
#endif
#if __has_include("controls/TdbEditCount.h")
#include "controls/TdbEditCount.h"
#define KESTRO_HAS_TdbEditCount 1
#endif
#if __has_include("controls/TdbMemo.h")
#include "controls/TdbMemo.h"
#define KESTRO_HAS_TdbMemo 1
#endif
#if __has_include("controls/TdbCheckBox.h")
#include "controls/TdbCheckBox.h"
#define KESTRO_HAS_TdbCheckBox 1
#endif
#if __has_include("controls/TdbDateTimePicker.h")
#include "controls/TdbDateTimePicker.h"
#define KESTRO_HAS_TdbDateTimePicker 1
#endif
#if __has_include("controls/TdbMonthCalendar.h")
#include "controls/TdbMonthCalendar.h"
#define KESTRO_HAS_TdbMonthCalendar 1
#endif
#if __has_include("controls/TdbComboBox.h")
#include "controls/TdbComboBox.h"
#define KESTRO_HAS_TdbComboBox 1
#endif
#if __has_include("controls/TdbStringGridEx.h")
#include "controls/TdbStringGridEx.h"
// The macro follows the class name TdbStringGridEx, not the element name TdbStringGrid that the
// kind table maps to this class.
#define KESTRO_HAS_TdbStringGridEx 1
#endif
#if __has_include("controls/TdbTreeView.h")
#include "controls/TdbTreeView.h"
#define KESTRO_HAS_TdbTreeView 1
#endif
#if __has_include("controls/TdbLabel.h")
#include "controls/TdbLabel.h"
#define KESTRO_HAS_TdbLabel 1
#endif
#if __has_include("controls/TdbRichEdit.h")
#include "controls/TdbRichEdit.h"
#define KESTRO_HAS_TdbRichEdit 1
#endif
#if __has_include("controls/TdbPanel.h")
#include "controls/TdbPanel.h"
#define KESTRO_HAS_TdbPanel 1
#endif
#if __has_include("controls/TdbGroupBox.h")
#include "controls/TdbGroupBox.h"
#define KESTRO_HAS_TdbGroupBox 1
#endif
#if __has_include("controls/TdbPageControl.h")
#include "controls/TdbPageControl.h"
#define KESTRO_HAS_TdbPageControl 1
#endif
#if __has_include("controls/TdbTabSheet.h")
#include "controls/TdbTabSheet.h"
#define KESTRO_HAS_TdbTabSheet 1
#endif
#if __has_include("controls/TdbImage.h")
#include "controls/TdbImage.h"
#define KESTRO_HAS_TdbImage 1
#endif
#if __has_include("controls/TdbImageDataBase.h")
#include "controls/TdbImageDataBase.h"
#define KESTRO_HAS_TdbImageDataBase 1
#endif
#if __has_include("controls/TdbFileToDatabase.h")
#include "controls/TdbFileToDatabase.h"
#define KESTRO_HAS_TdbFileToDatabase 1
#endif
#if __has_include("controls/TdbMap.h")
#include "controls/TdbMap.h"
#define KESTRO_HAS_TdbMap 1
#endif

