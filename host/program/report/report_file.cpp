#include "report/report_file.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include "appdetail/report_format.h"
#include "cli/errors.h"
#include "files/file_system.h"
#include "files/input_file.h"

namespace appdetail::host {
namespace {

// Reads up to `count` bytes; fewer only at the end of the stream.
size_t ReadBytes(std::FILE* in, uint8_t* into, size_t count, const std::string& name) {
    const size_t read = std::fread(into, 1, count, in);
    // A short count alone means the end of the stream; ferror tells a failed read apart.
    if (read < count && std::ferror(in))
        throw RuntimeFailure("cannot read the report file " + name + ": " + std::strerror(errno));
    return read;
}

[[noreturn]] void Malformed(const std::string& name, size_t index, size_t offset, const std::string& why) {
    throw RuntimeFailure("the report file " + name + " is malformed: message " + std::to_string(index + 1) +
                         " (offset " + std::to_string(offset) + "): " + why);
}

}  // namespace

std::vector<DecodedMessage> ReadReportStream(std::FILE* in, const std::string& name) {
    std::vector<DecodedMessage> messages;
    // One buffer serves every message, each overwriting the one before.
    std::vector<uint8_t> bytes(kMaxReportMessageBytes);
    for (size_t offset = 0;;) {
        const size_t got = ReadBytes(in, bytes.data(), sizeof(ReportHeader), name);
        // No bytes at a message boundary is the normal end, so an empty file gives an empty list.
        if (got == 0) break;
        const size_t index = messages.size();
        if (got < sizeof(ReportHeader))
            Malformed(name, index, offset,
                      "header cut short: " + std::to_string(got) + " bytes, a report starts with " +
                          std::to_string(sizeof(ReportHeader)));
        uint32_t payload = 0;
        std::string why;
        if (!hostkit::CheckReportHeader(bytes.data(), &payload, &why)) Malformed(name, index, offset, why);
        // payload sets how much goes into the fixed buffer, so the header check must come first.
        const size_t body = ReadBytes(in, bytes.data() + sizeof(ReportHeader), payload, name);
        if (body < payload)
            Malformed(name, index, offset,
                      "the payload length field says " + std::to_string(payload) + " bytes, but " +
                          std::to_string(body) + " follow the header");
        DecodedMessage message;
        const size_t length = sizeof(ReportHeader) + payload;
        if (!hostkit::DecodeReport(bytes.data(), length, &message.report, &why)) Malformed(name, index, offset, why);
        message.offset = offset;
        message.length = length;
        messages.push_back(std::move(message));
        // With a 24-byte header and a 40-byte payload, the message after offset 0 starts at 64.
        offset += length;
    }
    return messages;
}

std::vector<DecodedMessage> ReadReportMessages(const std::string& path) {
    const InputName input{InputRole::ReportFile, path};
    CheckInput(input);
    const std::string name = InputNameText(input);
    // Standard input is not closed here, while a file opened below is closed even when reading
    // throws.
    if (IsStandardInput(input)) return ReadReportStream(stdin, name);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(OpenFile(path, "rb"), &std::fclose);
    if (!in) throw RuntimeFailure("cannot open " + DescribeInput(input) + ": " + std::strerror(errno));
    return ReadReportStream(in.get(), name);
}

}  // namespace appdetail::host
