#include "base/io/xml/parser/fxmlparser2.h"

#include "base/core/streams/ibstream.h"
#include "base/core/text/fstring.h"
#include "base/io/xml/parser/inewxmlhandler.h"

#include <expat.h>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT_EX(FXmlParser2, CmObject, "FXmlParser2", IXmlParser::iid.toTUID(), 0)

FXmlParser2::FXmlParser2(INewXmlHandler* newHandler, const char8* encoding) {
    parser = XML_ParserCreate(encoding);
    if (newHandler) setHandler(newHandler);
    installCallbacks();
}

FXmlParser2::FXmlParser2(const FXmlParser2& other) : CmObject(other), IXmlParser() {
    parser = XML_ParserCreate(nullptr);
    if (other.handler) setHandler(other.handler);
    installCallbacks();
}

FXmlParser2::~FXmlParser2() {
    if (parser) XML_ParserFree(parser);
    if (handler) handler->release();
}

tresult FXmlParser2::queryInterface(const TUID iid, void** obj) {
    KR_QUERY_INTERFACE(iid, obj, IXmlParser)
    return FObject::queryInterface(iid, obj);
}

void FXmlParser2::installCallbacks() {
    if (!parser) return;
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, &onStartElement, &onEndElement);
    XML_SetCharacterDataHandler(parser, &onCharacterData);
    XML_SetCommentHandler(parser, &onComment);
    // Documents are outside input: nothing they name outside themselves is ever read.
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetExternalEntityRefHandler(parser, &onExternalEntityRef);
}

void FXmlParser2::setHandler(INewXmlHandler* newHandler) {
    if (newHandler) newHandler->addRef();
    if (handler) handler->release();
    handler = newHandler;
}

bool FXmlParser2::parse(IBStream* stream) {
    if (!parser) return false;
    XML_ParsingStatus status;
    XML_GetParsingStatus(parser, &status);
    if (status.parsing == XML_INITIALIZED) {
        startPosition = 0;
        int64 position = 0;
        if (stream && stream->tell(&position) == kResultOk && position > 0) startPosition = position;
    }
    return readBlocks(stream);
}

bool FXmlParser2::readBlocks(IBStream* stream) {
    for (;;) {
        // Refused (with expat's "suspended" or "finished" error) on a parser that cannot take data.
        void* buffer = XML_GetBuffer(parser, kBlockSize);
        if (!buffer) break;
        int32 bytesRead = 0;
        if (!stream || stream->read(buffer, kBlockSize, &bytesRead) != kResultOk || bytesRead < 0 ||
            bytesRead > kBlockSize)
            bytesRead = 0;
        const bool final = bytesRead == 0;
        const XML_Status result = XML_ParseBuffer(parser, bytesRead, final ? XML_TRUE : XML_FALSE);
        if (result == XML_STATUS_ERROR) break;
        if (result == XML_STATUS_SUSPENDED || final) return true;
    }
    return finishWithError(stream);
}

bool FXmlParser2::finishWithError(IBStream* stream) {
    if (XML_GetErrorCode(parser) != XML_ERROR_JUNK_AFTER_DOC_ELEMENT) return false;
    const XML_Index index = XML_GetCurrentByteIndex(parser);
    if (index > 0 && stream) stream->seek(startPosition + index, 0, nullptr);
    return true;
}

void FXmlParser2::abort() {
    if (!parser) return;
    XML_ParsingStatus status;
    XML_GetParsingStatus(parser, &status);
    // expat finishes a suspended parser without recording why; remember it was aborted.
    if (status.parsing == XML_SUSPENDED) abortedWhileSuspended = true;
    XML_StopParser(parser, XML_FALSE);
}

bool FXmlParser2::suspend() {
    if (parser) XML_StopParser(parser, XML_TRUE);
    return true;
}

bool FXmlParser2::resume(IBStream* stream) {
    if (!parser) return false;
    const XML_Status result = XML_ResumeParser(parser);
    if (result == XML_STATUS_ERROR) return finishWithError(stream);
    if (result == XML_STATUS_SUSPENDED) return true;
    XML_ParsingStatus status;
    XML_GetParsingStatus(parser, &status);
    if (status.parsing == XML_FINISHED) return true;
    return readBlocks(stream);
}

bool FXmlParser2::reset(const char8* encoding) {
    if (!parser || !XML_ParserReset(parser, encoding)) return false;
    abortedWhileSuspended = false;
    startPosition = 0;
    installCallbacks();
    return true;
}

bool FXmlParser2::setEncoding(const char8* encoding) {
    if (!parser) return false;
    // expat would take a new encoding after a finished parse too; only a parser not yet started may.
    XML_ParsingStatus status;
    XML_GetParsingStatus(parser, &status);
    return status.parsing == XML_INITIALIZED && XML_SetEncoding(parser, encoding) == XML_STATUS_OK;
}

int32 FXmlParser2::getErrorCode() const {
    if (!parser) return XML_ERROR_NO_MEMORY;
    if (abortedWhileSuspended) return XML_ERROR_ABORTED;
    return XML_GetErrorCode(parser);
}

int64 FXmlParser2::getCurrentLine() const {
    if (!parser) return 0;
    int64 line = static_cast<int64>(XML_GetCurrentLineNumber(parser));
    if (getErrorCode() == XML_ERROR_ABORTED) line -= 1;
    return line;
}

bool FXmlParser2::getErrorText(String& text) {
    const int32 code = getErrorCode();
    if (code == XML_ERROR_NONE) return false;
    const XML_LChar* message = XML_ErrorString(static_cast<XML_Error>(code));
    text.printf8("Xml Error: %s \r\nLine: %I64d", message ? message : "", getCurrentLine());
    return true;
}

void FXmlParser2::onStartElement(void* userData, const char* name, const char** attributes) {
    auto* self = static_cast<FXmlParser2*>(userData);
    if (self->handler) self->handler->startElement(self, name, attributes);
}

void FXmlParser2::onEndElement(void* userData, const char* name) {
    auto* self = static_cast<FXmlParser2*>(userData);
    if (self->handler) self->handler->endElement(self, name);
}

void FXmlParser2::onCharacterData(void* userData, const char* text, int length) {
    auto* self = static_cast<FXmlParser2*>(userData);
    if (self->handler) self->handler->characterData(self, text, length);
}

void FXmlParser2::onComment(void* userData, const char* text) {
    auto* self = static_cast<FXmlParser2*>(userData);
    if (self->handler) self->handler->comment(self, text);
}

int FXmlParser2::onExternalEntityRef(XML_ParserStruct*, const char*, const char*, const char*, const char*) {
    return XML_STATUS_ERROR;
}

} // namespace Korvane
