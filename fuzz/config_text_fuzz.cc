// Fuzz harness: the text form of a configuration (tarvocfg --set --from).
// The input is applied to a record of zeros; when it is taken, what --show
// prints of the record must be taken too and give the same bytes, so a
// configuration written from a text file always reads back as its text,
// in the C locale and in a UTF-8 one.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "config/config_record.h"
#include "setup/config_text.h"

namespace {

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "fault: %s\n", what);
  std::abort();
}

tarvo::ConfigRecord ZeroRecord() {
  const uint8_t zeros[tarvo::kConfigRecordSize] = {};
  tarvo::ConfigRecord record;
  tarvo::DecodeConfigRecord(zeros, &record);
  return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Both as bytes (the C locale) and as UTF-8.
  for (const platform::LocaleCharset charset :
       {platform::LocaleCharset::kBytes, platform::LocaleCharset::kUtf8}) {
    tarvo::ConfigRecord record = ZeroRecord();
    uint32_t line = 0;
    std::string error;
    if (!tarvo::ApplyConfigText(text, &record, &line, &error, charset)) {
      if (line == 0 || error.empty()) Fault("a refused text names no line or no reason");
      continue;
    }
    const std::string shown = tarvo::ConfigText(record, charset);
    tarvo::ConfigRecord again = ZeroRecord();
    if (!tarvo::ApplyConfigText(shown, &again, &line, &error, charset)) {
      Fault("the text form of a record read from text is refused");
    }
    uint8_t a[tarvo::kConfigRecordSize];
    uint8_t b[tarvo::kConfigRecordSize];
    tarvo::EncodeConfigRecord(record, a);
    tarvo::EncodeConfigRecord(again, b);
    if (std::memcmp(a, b, sizeof a) != 0) Fault("the text form does not give back the same record");
  }
  return 0;
}
