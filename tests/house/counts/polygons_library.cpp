// Hand-counted for the house counts: a call of a polygon library's repair
// makes this file polygon code, whatever its names: the 6 of its lines that
// hold code.
struct GEOSContextHandle;
void *GEOSMakeValid_r(GEOSContextHandle *context, const void *geometry);

void *Repaired(GEOSContextHandle *context, const void *geometry)
{
    return GEOSMakeValid_r(context, geometry);
}
