// For the tests: posts N messages into a Squish base, as one of several
// programs sharing it. Usage: squish_poster BASE COUNT TAG [MAXIMUM]
// With MAXIMUM, a missing base is created with that purge limit (else as
// the factory creates it). Exit code 0, or the first non-zero answer of
// SaveMessage (3: the base would not open).
#include <cstdlib>
#include <memory>
#include <string>

#include "common/file_services.h"
#include "msgarea/area_factory.h"
#include "msgarea/message_area.h"

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) return 2;
  // Many writers on a loaded machine can keep one waiting for the lock
  // longer than a real run's retries allow; the tests that start them check
  // what the base holds, not the retry limit.
  tarvo::SetRetryCountForTesting(3000);
  std::unique_ptr<tarvo::MessageArea> area;
  std::string areaSpecifier = std::string("S") + argv[1];
  if (argc == 5) {
    if (!tarvo::MakeArea(area, areaSpecifier)) return 3;
    if (!area->AreaExists()) area->CreateArea(static_cast<uint16_t>(std::atoi(argv[4])), 0);
    if (area->OpenArea() != 0) return 3;
  } else if (!tarvo::OpenOrCreateArea(area, areaSpecifier)) {
    return 3;
  }
  int count = std::atoi(argv[2]);
  for (int i = 0; i < count; ++i) {
    area->BeginMessage();
    area->MarkLocal(true);
    area->PutSender(argv[3]);
    area->PutRecipient("Sysop");
    area->PutSubject("concurrent");
    area->PutDateText("01/02/24");
    area->PutTimeText("03:04:05");
    // The text names its writer and number; the filler shows a torn write.
    std::string tag = std::string(argv[3]) + "-" + std::to_string(i);
    area->AppendLine(tag);
    area->AppendLine(std::string(100 + (i % 7) * 15, '=') + tag);
    uint16_t r = area->SaveMessage();
    if (r != 0) return r > 255 ? 255 : r;
  }
  return 0;
}
