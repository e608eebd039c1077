#include "GSys/Files/GZipWriter.h"

#include <minizip/zip.h>

#include "GSys/Core/GError.h"
#include "platform/FileReplace.h"
#include "platform/PathResolver.h"

GZipWriter& GZipWriter::Instance()
{
    static GZipWriter writer;
    return writer;
}

void GZipWriter::Open(const char* name)
{
    Close();
    target_ = PathResolver::instance().forWrite(name).string();
    temporary_ = FileReplace_Temporary(target_.Str()).string();
    zip_ = zipOpen(temporary_.c_str(), APPEND_STATUS_CREATE);
    if (!zip_)
        GSys_Error("GFL_WriteToZip: cannot create %s", name);
}

void GZipWriter::Close()
{
    if (!zip_)
        return;
    const bool written = zipClose(static_cast<zipFile>(zip_), nullptr) == ZIP_OK;
    zip_ = nullptr;
    if (!FileReplace_Finish(temporary_.Str(), target_.Str(), written))
        GSys_Error("GFL_WriteToZip: %s was not written", target_.c_str());
    collecting_ = false;
    text_.clear();
}

void GZipWriter::BeginText(const char* name)
{
    collecting_ = true;
    entryName_ = name;
    text_.clear();
}

void GZipWriter::AppendText(const char* text, std::size_t length)
{
    text_.append(text, length);
    if (!text_.empty() && (text_.back() == '\n' || text_.back() == '\r')) {
        text_.back() = '\r';
        text_ += '\n';
    }
}

void GZipWriter::EndText()
{
    zipFile zip = static_cast<zipFile>(zip_);
    zip_fileinfo info{};
    const bool added = zipOpenNewFileInZip(zip, entryName_.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                           Z_DEFLATED, Z_DEFAULT_COMPRESSION) == ZIP_OK &&
                       zipWriteInFileInZip(zip, text_.data(), static_cast<unsigned>(text_.size())) == ZIP_OK;
    if (zipCloseFileInZip(zip) != ZIP_OK || !added)
        GSys_Error("GFL_WriteToZip: cannot add %s", entryName_.c_str());
    collecting_ = false;
    text_.clear();
}
