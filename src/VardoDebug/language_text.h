#pragma once
// Texts of the main window by number, from the language module.
namespace vardodebug {

enum LanguageText : int {
    kTextConnectFailed = 0,
    kTextInstallDriverQuestion = 1,
    kTextDisconnectButton = 4,
    kTextConnectButtonAgain = 5,
    kTextNoFexDevice = 6,
    kTextSeveralFexDevices = 7,
    kTextSeveralDevicesListed = 8,
    kTextFileButton = 9,
    kTextConfigButton = 10,
    kTextToolButton = 11,
    kTextHelpButton = 12,
    kTextFirmwareButton = 13,
    kTextConnectButton = 14,
    kTextStatusAtStart = 16,
    kTextTargetDeviceLabel = 17,
    kTextAdbItem = 18,
    kTextFexItem = 19,
    kTextFirmwareLabel = 20,
    kTextHelpDocument = 21,
    kTextFirmwareHint = 22,
};

// The text of `id` ("" without a language module).
const char* LanguageString(int id);

}  // namespace vardodebug
