#include "thumbnails/exif_facts.hpp"

#include <libexif/exif-data.h>

#include <memory>

namespace pixlore {
namespace {

struct ExifDataUnref {
  void operator()(ExifData* data) const { exif_data_unref(data); }
};

int orientationOf(ExifData* data) {
  ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
  if (entry == nullptr || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 ||
      entry->size < 2 || entry->data == nullptr) {
    return 1;
  }
  const int value = exif_get_short(entry->data, exif_data_get_byte_order(data));
  return value >= 1 && value <= 8 ? value : 1;
}

}  // namespace

ExifFacts readExifFacts(std::string_view payload) {
  ExifFacts facts;
  std::unique_ptr<ExifData, ExifDataUnref> data(exif_data_new());
  if (!data) return facts;
  // Only reading: don't let the library add or rewrite entries, or decode maker notes.
  exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  exif_data_set_option(data.get(), EXIF_DATA_OPTION_DONT_CHANGE_MAKER_NOTE);
  // libexif checks that the thumbnail's offset and length lie inside the buffer it is given.
  exif_data_load_data(data.get(), reinterpret_cast<const unsigned char*>(payload.data()),
                      static_cast<unsigned int>(payload.size()));
  facts.orientation = orientationOf(data.get());
  if (data->data != nullptr && data->size > 0) {
    facts.thumbnail.assign(reinterpret_cast<const char*>(data->data), data->size);
  }
  return facts;
}

}  // namespace pixlore
