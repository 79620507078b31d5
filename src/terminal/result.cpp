#include "terminal/result.hpp"

#include "terminal/console.hpp"

namespace terminal {

std::string result_fields(const Result& result) {
  return format_integer(result.hypertrophy) + ',' + format_integer(result.cancer) + ',' +
         format_float(result.hypertrophy_index) + ',' + format_float(result.cancer_index);
}

}  // namespace terminal
