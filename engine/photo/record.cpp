#include "photo/record.h"

#include <algorithm>
#include <cmath>

#include "core/ids.h"

namespace photo {

using core::json::Value;

bool Face::counts() const { return Read && !NotFace && static_cast<double>(Turn) < 0.3; }

double Photo::Strength() const {
  if (!Judged) return 0.5;
  return faceLook(Faces) * Sharpness;
}

Shape ShapeOf(double aspect) {
  if (aspect >= 2) return Shape(ShapePanorama);
  if (aspect > 1.12) return Shape(ShapeLandscape);
  if (aspect < 0.89) return Shape(ShapePortrait);
  return Shape(ShapeSquare);
}

double faceLook(const std::vector<Face>& faces) {
  double widest = 0;
  for (const Face& f : faces) {
    if (f.counts() && f.W > widest) widest = f.W;
  }
  double worst = 0, sum = 0;
  int count = 0;
  for (const Face& f : faces) {
    if (!f.counts() || f.W < 0.5 * widest) continue;
    double closed = std::min(1.0, std::max(0.0, (static_cast<double>(f.EyesClosed) - 0.35) / 0.4));
    worst = std::max(worst, closed);
    sum += static_cast<double>(f.Smile);
    ++count;
  }
  if (count == 0) return 1;
  return (1 - 0.5 * worst) * (0.9 + 0.2 * sum / count);
}

bool usableAspect(double aspect) { return std::isfinite(aspect) && aspect > 0; }

bool hasUsableSize(const Photo& p) { return p.Width > 0 && p.Height > 0 && usableAspect(p.Aspect); }

double aspectOf(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) return 0;
  double a = static_cast<double>(width) / static_cast<double>(height);
  return usableAspect(a) ? a : 0;
}

void numberInOrder(std::vector<Photo>& photos) {
  for (size_t i = 0; i < photos.size(); ++i) photos[i].ID = static_cast<int64_t>(i);
}

namespace {

std::string b64(const std::vector<uint8_t>& bytes) {
  return core::base64_encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Written values never carry a NaN or an infinity: JSON has none, and a null where a number
// belongs would not read back.
double finite(double x) { return std::isfinite(x) ? x : 0; }
double finite32(float x) { return std::isfinite(x) ? core::json::f32(x) : 0; }

}  // namespace

Value toJSON(const Box& b) {
  Value v = Value::object();
  v["x"] = finite(b.X);
  v["y"] = finite(b.Y);
  v["w"] = finite(b.W);
  v["h"] = finite(b.H);
  return v;
}

Value toJSON(const Face& f) {
  Value v = Value::object();
  v["x"] = finite(f.X);
  v["y"] = finite(f.Y);
  v["w"] = finite(f.W);
  v["h"] = finite(f.H);
  if (!f.Points.empty()) {
    Value pts = Value::array();
    for (double x : f.Points) pts.push_back(finite(x));
    v["points"] = std::move(pts);
  }
  if (f.Read) v["read"] = true;
  if (f.NotFace) v["notFace"] = true;
  if (!f.Person.empty()) v["person"] = b64(f.Person);
  auto put32 = [&](const char* key, float x) {
    if (x != 0 && std::isfinite(x)) v[key] = finite32(x);
  };
  put32("man", f.Man);
  put32("child", f.Child);
  put32("elder", f.Elder);
  put32("smile", f.Smile);
  put32("eyesClosed", f.EyesClosed);
  put32("turn", f.Turn);
  put32("gaze", f.Gaze);
  return v;
}

Value toJSON(const Photo& p) {
  Value v = Value::object();
  v["id"] = p.ID;
  v["path"] = p.Path;
  v["width"] = p.Width;
  v["height"] = p.Height;
  v["aspect"] = usableAspect(p.Aspect) ? p.Aspect : 0.0;
  v["shape"] = p.Shape;
  v["turnClockwise"] = p.TurnClockwise;
  v["takenAt"] = core::format_rfc3339(p.TakenAt);
  v["hasTime"] = p.HasTime;
  v["sharpness"] = finite(p.Sharpness);
  v["fingerprint"] = p.Fingerprint;
  if (p.Look != 0) v["look"] = p.Look;
  v["judged"] = p.Judged;
  if (p.CopyOf != 0) v["copyOf"] = p.CopyOf;
  if (p.Missing) v["missing"] = true;
  if (p.Rating != 0) v["rating"] = p.Rating;
  if (!p.Label.empty()) v["label"] = p.Label;
  if (!p.Faces.empty()) {
    Value faces = Value::array();
    for (const Face& f : p.Faces) faces.push_back(toJSON(f));
    v["faces"] = std::move(faces);
  }
  if (p.FacesPending) v["facesPending"] = true;
  if (p.Mono) v["mono"] = true;
  if (!p.Camera.empty()) v["camera"] = p.Camera;
  if (!p.Palette.empty()) v["palette"] = b64(p.Palette);
  if (!p.Scene.empty()) v["scene"] = b64(p.Scene);
  if (p.ClockFix.count() != 0) v["clockFix"] = static_cast<int64_t>(p.ClockFix.count());
  if (!p.Lens.empty()) v["lens"] = p.Lens;
  if (p.FocalMM != 0 && std::isfinite(p.FocalMM)) v["focalMM"] = p.FocalMM;
  if (p.Aperture != 0 && std::isfinite(p.Aperture)) v["aperture"] = p.Aperture;
  if (p.ISO != 0) v["iso"] = p.ISO;
  if (p.Flash) v["flash"] = true;
  if (!p.Device.empty()) v["device"] = p.Device;
  if (p.Brightness != 0 && std::isfinite(p.Brightness)) v["brightness"] = p.Brightness;
  if (p.Warmth != 0 && std::isfinite(p.Warmth)) v["warmth"] = p.Warmth;
  if (!p.Keywords.empty()) v["keywords"] = p.Keywords;
  if (p.Rejected) v["rejected"] = true;
  if (p.Beauty != 0 && std::isfinite(p.Beauty)) v["beauty"] = finite32(p.Beauty);
  if (p.Looked) v["looked"] = true;
  if (!p.Picture.empty()) v["picture"] = b64(p.Picture);
  if (p.Subject) v["subject"] = toJSON(*p.Subject);
  return v;
}

Value toJSON(const ClockFix& c) {
  Value v = Value::object();
  v["camera"] = c.Camera;
  v["name"] = c.Name;
  v["shift"] = static_cast<int64_t>(c.Shift.count());
  v["photos"] = c.Photos;
  return v;
}

Value toJSON(const ClockWarning& w) {
  Value v = Value::object();
  v["camera"] = w.Camera;
  v["name"] = w.Name;
  v["apart"] = static_cast<int64_t>(w.Apart.count());
  v["photos"] = w.Photos;
  return v;
}

core::Result<Box> boxFromJSON(const Value& v) { return core::json::from_value<Box>(v); }
core::Result<Face> faceFromJSON(const Value& v) { return core::json::from_value<Face>(v); }
core::Result<Photo> photoFromJSON(const Value& v) { return core::json::from_value<Photo>(v); }
core::Result<ClockFix> clockFixFromJSON(const Value& v) { return core::json::from_value<ClockFix>(v); }
core::Result<ClockWarning> clockWarningFromJSON(const Value& v) { return core::json::from_value<ClockWarning>(v); }

}  // namespace photo
