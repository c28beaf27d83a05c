#include "api/records/api_records.h"
