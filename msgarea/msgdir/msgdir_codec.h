// A stored message's header record as a Message and back, and the control
// lines of its text that say what the header has no room for: the zones
// (INTL), the points (FMPT, TOPT), the direct flag (FLAGS ... DIR), the
// MSGID and the reply lines. Pure code over bytes and texts: the area does
// the file work.
#ifndef TARVO_MSGAREA_MSGDIR_MSGDIR_CODEC_H_
#define TARVO_MSGAREA_MSGDIR_MSGDIR_CODEC_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "msgarea/message.h"
#include "msgarea/msgdir/msgdir_header.h"

namespace tarvo {
namespace msgdir {

using HeaderRecord = std::array<uint8_t, kHeaderSize>;

// Where this format keeps each attribute: a bit of the attribute word,
// except direct (a FLAGS line of the text) and deleted (the file is gone),
// which the area keeps its own way, and not scanned, which every message is.
const AttributeTable& MsgDirAttributes();
// The header's text lengths; the time keeps its seconds, as the date field
// stores them. Cost is kept; the next reply is not (the word at 188 is the
// first reply).
const HeaderRules& MsgDirRules();

// The date and time a date field of no layout read stands for.
constexpr const char* kUnreadableDate = "09-06-89";
constexpr const char* kUnreadableTime = "19:76";

// The header's fields as a whole message: the names, the date and time
// texts (MM-DD-YY and HH:MM), cost, the reply numbers (16-bit words), the
// attributes, and the nets and nodes of both addresses, in defaultZone at
// point 0: the header's zone and point words are not read, the control
// lines say them (ReadControlLine).
void DecodeHeader(const HeaderRecord& record, uint16_t defaultZone, Message* m);

// Writes m's header fields into *record where they differ from was, the
// message the record stood for (what DecodeHeader gave for it, or a fresh
// message for a record of zeros). A field left as it was keeps its bytes,
// in whatever layout another program wrote it; one that changed is written
// as this area writes it.
void EncodeHeader(const Message& m, const Message& was, HeaderRecord* record);

// One line of the text without its CR: a control line this format reads
// sets its part of *m; any other line leaves it as it was.
void ReadControlLine(const std::string& line, Message* m);

// The control lines (with their ^A, without CR) that go into the text of a
// message of that kind when its origin or its destination is put.
std::vector<std::string> OrigAddressLines(uint8_t kind, const FidoAddress& orig);
std::vector<std::string> DestAddressLines(uint8_t kind, const FidoAddress& orig,
                                          const FidoAddress& dest);
// The line that marks a message direct.
std::string DirectLine();

}  // namespace msgdir
}  // namespace tarvo

#endif  // TARVO_MSGAREA_MSGDIR_MSGDIR_CODEC_H_
