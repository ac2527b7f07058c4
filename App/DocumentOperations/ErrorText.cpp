#include "App/DocumentOperations/ErrorText.h"

#include "Core/Base/TessaryError.h"
#include "Pipelines/Recording/MeetingPipeline.h"
#include "Storage/IndexDatabase/StaleWrite.h"

namespace tessary::docops {

std::string errorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const indexdb::StaleWrite& e) {
    return e.text();
  } catch (const MeetingPipeline::StartFailure& e) {
    return e.text();
  } catch (const TessaryError& e) {
    return e.message().empty() ? e.description() : e.message();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

std::string joinedPhrases(const std::vector<std::string>& items, const std::string& separator) {
  std::string out;
  for (const auto& item : items) {
    if (!out.empty()) out += separator;
    out += item;
  }
  return out;
}

}  // namespace tessary::docops
