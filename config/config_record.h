// The configuration record: the raw 1076-byte image of one report job, as
// the setup program writes it and the report program reads it.
#ifndef TARVO_CONFIG_CONFIG_RECORD_H_
#define TARVO_CONFIG_CONFIG_RECORD_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/fido_address.h"

namespace tarvo {

constexpr size_t kConfigRecordSize = 1076;

// Capacities of the string fields, in characters.
constexpr size_t kDescriptionMax = 78;
constexpr size_t kNumberTextMax = 5;  // zoneNumber, netNumber
constexpr size_t kPathMax = 79;       // nodelistPath, the six texts, outputFile, messageBase
constexpr size_t kNameMax = 36;       // messageFrom, messageTo
constexpr size_t kSubjectMax = 70;
constexpr size_t kOriginLineMax = 50;

struct ConfigRecord {
  std::string description;       // max 78
  std::string zoneNumber;        // max 5
  std::string netNumber;         // max 5
  std::string nodelistPath;      // max 79
  std::string topFile;           // max 79
  std::string newNodesFile;      // max 79
  std::string deletedNodesFile;  // max 79
  std::string downNodesFile;     // max 79
  std::string changedNodesFile;  // max 79
  std::string bottomFile;        // max 79
  std::string outputFile;        // max 79
  std::string messageBase;       // max 79
  uint8_t messageFormat = 0;     // 0 *.MSG, 1 JAM, 2 Squish
  uint8_t messageType = 0;       // 0 local, 1 echomail, 2 netmail
  std::string messageFrom;       // max 36
  std::string messageTo;         // max 36
  std::string messageSubject;    // max 70
  std::string originLine;        // max 50
  FidoAddress originAddress;
  FidoAddress destinationAddress;
  uint8_t sendMessage = 0;       // any value but 0 posts the report
  std::array<uint8_t, 50> reserved{};

  // The bytes the record came from. Encoding writes the fields over them,
  // so the bytes behind each string's length stay as they were on disk.
  std::array<uint8_t, kConfigRecordSize> image{};
};

// bytes holds kConfigRecordSize bytes.
void DecodeConfigRecord(const uint8_t* bytes, ConfigRecord* record);
void EncodeConfigRecord(const ConfigRecord& record, uint8_t* bytes);

}  // namespace tarvo

#endif  // TARVO_CONFIG_CONFIG_RECORD_H_
