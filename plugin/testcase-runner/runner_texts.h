#pragma once
// The runner's texts by number from the language module it loads from its own folder.
#include <string>

#include "vd/language.h"

namespace runner {

// Text ids of the runner's language file.
enum TextId : int {
    kTextPageName = 0,        // resource tab and list tab "FuncExecute"
    kTextRunInProgress = 1,   // run pressed while a run is in progress
    kTextFileWithoutDot = 2,  // chosen property file has no "."
    kTextTipDate = 3,         // tooltip labels
    kTextTipAuthor = 4,
    kTextTipDescription = 5,
    kTextNoCaseSelected = 6,  // run pressed with no case selected
    kTextLoadFailed = 7,      // a library or the compression module cannot be loaded
    kTextRunButton = 8,
    kTextStopButton = 9,
    kTextEnumFailed = 10,  // device enumeration gave nothing
    kTextNoDevice = 11,
    kTextManyDevices = 12,
    kTextStatusFailed = 13,  // format with one "%s": the device name
    kTextModePrefix = 14,
    kTextSwitching = 15,
    kTextSwitchFailedDevice = 16,
    kTextSwitchFailedImage = 17,
    kTextNotBack = 18,
    kTextHandedOver = 19,
    kTextReattachTimeout = 20,
};

class RunnerTexts {
  public:
    // Loads Quoin from `folder` and its "lang.ini" beside it. Without the module every text is "".
    void Load(const std::string& folder);
    // The text of an id ("" when unknown or without a language module).
    std::string Text(int id) const;
    bool Loaded() const { return table_ != nullptr; }

  private:
    const LanguageInterface* table_ = nullptr;  // set once on the UI thread by Init, read by any thread
};

// True when `format` holds exactly `count` conversions and each is a plain "%s" ("%%" is a literal
// percent sign), so it may be handed to printf with `count` text arguments.
bool HoldsOnlyTextConversions(const std::string& format, int count);

// Fills a text that should hold one "%s" with `argument`; a text holding anything else is used as
// plain text, followed by a blank and the argument.
std::string FillOneText(const std::string& format, const std::string& argument);

}  // namespace runner
