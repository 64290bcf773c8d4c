// The text of one member of an archive, read as it is unpacked.
#ifndef TARVO_REPORT_EDITIONS_ARCHIVE_SOURCE_H_
#define TARVO_REPORT_EDITIONS_ARCHIVE_SOURCE_H_

#include <cstdint>
#include <string>

#include "platform/archive.h"
#include "report/text_file.h"

namespace tarvo {

// No nodelist comes near this unpacked; a member that goes on beyond it
// (a zip bomb) is refused there, long before it costs real time.
constexpr uint32_t kMaxArchivedText = 32u << 20;

class ArchiveSource final : public ByteSource {
 public:
  // Opens the archive at path on its first member named member (as stored).
  // Answers 0, an error of the file layer, 11 or 13 (not an archive we read,
  // damaged), or 2 when it holds no such member.
  uint16_t Open(const std::string& path, const std::string& member);
  // 13 once the member is damaged or longer than kMaxArchivedText.
  uint16_t Read(char* buffer, uint32_t count, uint32_t* got) override;
  uint16_t Close() override;

  bool tooLarge() const { return tooLarge_; }

 private:
  platform::ArchiveReader archive_;
  uint32_t delivered_ = 0;
  bool tooLarge_ = false;
};

}  // namespace tarvo

#endif  // TARVO_REPORT_EDITIONS_ARCHIVE_SOURCE_H_
