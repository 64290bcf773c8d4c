// A JAM message header as a Message and back: the fixed header's replies,
// cost, date and attribute word, and the subfields that carry the names,
// the subject, the addresses and the control lines. Pure code over bytes
// in memory; the area reads and writes the records around it. The
// header's own bookkeeping (number, text offset and length, the dates of
// receiving and processing, the checksums) stays in the JamMsgHeader.
#ifndef TARVO_MSGAREA_JAM_JAM_CODEC_H_
#define TARVO_MSGAREA_JAM_JAM_CODEC_H_

#include <cstdint>
#include <string>

#include "msgarea/jam/jam_records.h"
#include "msgarea/message.h"

namespace tarvo {

// Where JAM keeps each attribute: a bit of the attribute word, except that
// it has none for a receipt (never set) and none for "not scanned" (always
// set: JAM leaves scanning to the programs that keep their own marks).
const AttributeTable& JamAttributes();
// Names of 65 characters, subjects of 100; cost and next reply are kept.
const HeaderRules& JamHeaderRules();

// A header as read: `buf` holds `got` bytes, at least the 76 of the fixed
// header, and the subfields behind it, which are walked only as far as the stored length,
// the bytes read and kJamSubfieldSpace all allow. *header gets the fixed
// header, *m the message it describes (afresh), and *controlText the
// control lines as a reader meets them before the text, each ended by CR.
void DecodeJamMessage(const uint8_t* buf, uint32_t got, JamMsgHeader* header, Message* m,
                      std::string* controlText);

// The fixed header's fields that `m` carries: the reply numbers, the
// attribute word and the cost (its high half stays while the low half is
// the message's).
void EncodeJamHeaderFields(const Message& m, JamMsgHeader* h);
// The date written that `m`'s date and time texts name.
uint32_t JamDateWritten(const Message& m);

// Subfields are appended behind the fixed header in `buf`, a buffer of
// kJamHeaderBufSize bytes, and counted in h->subfieldLen. A subfield's
// data is cut to 255 bytes; one that does not fit in kJamSubfieldSpace is
// dropped (the message is still stored).
void AppendJamSubfield(uint16_t id, const std::string& text, JamMsgHeader* h, uint8_t* buf);
// A control line, with or without its ^A, as its subfield: MSGID and REPLY
// (which also set their checksums), PID and PATH with their values, INTL,
// TOPT and FMPT dropped (the addresses have subfields), any other whole.
void AppendJamControlLine(const std::string& line, JamMsgHeader* h, uint8_t* buf);
// The subfields of `m`'s header, each only when not empty: recipient,
// sender, subject (as a file request's when it is one), destination and
// origin address.
void AppendJamHeaderSubfields(const Message& m, JamMsgHeader* h, uint8_t* buf);

}  // namespace tarvo

#endif  // TARVO_MSGAREA_JAM_JAM_CODEC_H_
