#include "server/media/QrExporter.h"

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "platform/engine/ImageCodec.h"
#include "server/storage/Database.h"
#include "server/storage/Schema.h"

namespace server {
namespace {

constexpr int kQrPixels = 360;

std::optional<std::vector<uint8_t>> EncodeQr(const std::string& text) {
  // ZXing reports unencodable content by throwing; it stops here.
  try {
    ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
    writer.setMargin(4);
    ZXing::BitMatrix matrix = writer.encode(text, kQrPixels, kQrPixels);
    int width = matrix.width();
    int height = matrix.height();
    std::vector<uint8_t> grey(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x)
        grey[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = matrix.get(x, y) ? 0 : 255;
    }
    platform::PngPixels picture;
    picture.width = width;
    picture.height = height;
    picture.colour = platform::PngColour::kGrey;
    picture.rows = grey;
    auto png = platform::EncodePng(picture);
    if (!png) return std::nullopt;
    return std::move(*png);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

platform::Result<void> QrExporter::Export(const std::string& dbPath, const std::string& outDir, std::ostream& out) {
  // An export only reads: a mistyped SQLite path must not leave an empty database behind, and
  // the schema is neither made nor changed here.
  const std::string shown = PrintableLocation(dbPath);
  if (!IsPostgresLocation(dbPath) && !std::filesystem::exists(dbPath)) {
    return platform::Failure("no database at " + shown);
  }
  Database db;
  if (auto opened = db.Open(dbPath, /*migrate=*/false); !opened) {
    return platform::Failure("cannot open " + shown + ": " + opened.error());
  }
  const platform::Result<int> read = db.SchemaVersion();
  if (!read) return platform::Failure("cannot read " + shown + ": " + read.error());
  const int version = *read;
  if (version == 0) return platform::Failure("no Waymark database at " + shown);
  if (version != Schema::kVersion) {
    return platform::Failure(shown + " is at schema version " + std::to_string(version) + ", this server's is " +
                             std::to_string(Schema::kVersion) + ": run `waymark-server migrate` on it first");
  }
  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  if (ec) {
    return platform::Failure("cannot create " + outDir + ": " + ec.message());
  }
  Statement st = db.Prepare(
      "SELECT p.id, p.name, q.code FROM places p JOIN qr_codes q ON q.place_id = p.id "
      "WHERE q.id = (SELECT MIN(id) FROM qr_codes WHERE place_id = p.id) ORDER BY p.id");
  while (st.Step()) {
    int64_t id = st.Int(0);
    std::string code = st.Text(2);
    auto png = EncodeQr(code);
    if (!png) {
      return platform::Failure("cannot encode the QR code of place " + std::to_string(id));
    }
    auto path = std::filesystem::path(outDir) / ("place_" + std::to_string(id) + ".png");
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    if (!file.good()) {
      return platform::Failure("cannot write " + path.string());
    }
    out << id << '\t' << st.Text(1) << '\t' << code << '\n';
  }
  if (st.Failed()) {
    return platform::Failure(st.Error());
  }
  out.flush();
  return {};
}

}  // namespace server
