// The map page: draws the batches the program sends and reports what the
// user does. It offers nothing for the program to call.
"use strict";

(function () {
    var map = null;
    var bridge = null;
    var markers = {};       // id -> Leaflet marker
    var shapes = [];
    var layers = [];
    var work = [];          // batches waiting, drawn in order
    var working = false;
    var tiles = null;
    var CHUNK = 1000;       // markers drawn before the page breathes

    function report(o) {
        bridge.report(JSON.stringify(o));
    }

    // DOM buttons are 0 left, 1 middle, 2 right; ours 0 left, 1 right, 2 middle.
    function buttonOf(e) {
        var b = e && e.originalEvent ? e.originalEvent.button : 0;
        return b === 2 ? 1 : (b === 1 ? 2 : 0);
    }

    function viewState(o) {
        var c = map.getCenter();
        var s = map.getSize();
        o.zoom = map.getZoom();
        o.centreLat = c.lat;
        o.centreLng = c.lng;
        o.width = s.x;
        o.height = s.y;
        return o;
    }

    function at(name, e, extra) {
        var o = extra || {};
        o.event = name;
        if (e.latlng) {
            o.lat = e.latlng.lat;
            o.lng = e.latlng.lng;
        }
        if (e.containerPoint) {
            o.x = Math.round(e.containerPoint.x);
            o.y = Math.round(e.containerPoint.y);
        }
        return o;
    }

    function markerEvents(m, id) {
        function send(name, e, button) {
            var ll = m.getLatLng();
            var o = at(name, e, {id: id, button: button || 0});
            o.lat = ll.lat;
            o.lng = ll.lng;
            report(o);
        }
        m.on("click", function (e) { send("markerclick", e, 0); });
        m.on("contextmenu", function (e) { send("markerclick", e, 1); });
        m.on("dblclick", function (e) { send("markerdblclick", e); });
        m.on("dragstart", function (e) { send("markerdragstart", e); });
        m.on("drag", function (e) { send("markerdrag", e); });
        m.on("dragend", function (e) { send("markerdragend", e); });
        m.on("mousedown", function (e) { send("markermousedown", e, buttonOf(e)); });
        m.on("mouseup", function (e) { send("markermouseup", e, buttonOf(e)); });
        m.on("mouseover", function (e) { send("markermouseover", e); });
        m.on("mouseout", function (e) { send("markermouseout", e); });
        m.on("popupclose", function () { if (!m._kestroClosing) report({event: "popupclose", id: id}); });
    }

    function iconOf(url, size) {
        if (!url) return new L.Icon.Default();
        if (size) {
            return L.icon({iconUrl: url, iconSize: size, iconAnchor: [size[0] / 2, size[1]],
                           popupAnchor: [0, -size[1]]});
        }
        // the icon at its natural size, anchored at its bottom centre
        var img = new Image();
        var icon = L.icon({iconUrl: url});
        img.onload = function () {
            icon.options.iconSize = [img.naturalWidth, img.naturalHeight];
            icon.options.iconAnchor = [img.naturalWidth / 2, img.naturalHeight];
            icon.options.popupAnchor = [0, -img.naturalHeight];
        };
        img.src = url;
        return icon;
    }

    function iconKey(d) {
        return (d.icon || "") + "|" + (d.size || "") + "|" + (d.zoomSize || "");
    }

    // A picture marker with a zoom size grows to it on a click and back on the next.
    function zoomable(m, d) {
        m._kestroSizes = d.zoomSize ? [d.size, d.zoomSize] : null;
        if (m._kestroZoomable) return;
        m._kestroZoomable = true;
        m.on("click", function () {
            if (!m._kestroSizes) return;
            m._kestroZoomed = !m._kestroZoomed;
            m.setIcon(iconOf(m.options.icon.options.iconUrl, m._kestroSizes[m._kestroZoomed ? 1 : 0]));
        });
    }

    function placeMarker(d) {
        var m = markers[d.id];
        if (!m) {
            m = L.marker([d.lat, d.lng], {icon: iconOf(d.icon, d.size), draggable: !!d.drag, title: d.title || "",
                                          riseOnHover: false, zIndexOffset: 0});
            m._kestroIcon = iconKey(d);
            markerEvents(m, d.id);
            markers[d.id] = m;
        } else {
            m.setLatLng([d.lat, d.lng]);
            if (iconKey(d) !== m._kestroIcon) {
                m.setIcon(iconOf(d.icon, d.size));
                m._kestroIcon = iconKey(d);
                m._kestroZoomed = false;
            }
            if (m.dragging) {
                if (d.drag) m.dragging.enable(); else m.dragging.disable();
            }
        }
        if (d.zoomSize || m._kestroSizes) zoomable(m, d);
        if (d.hidden) {
            if (map.hasLayer(m)) map.removeLayer(m);
        } else if (!map.hasLayer(m)) {
            m.addTo(map);
        }
        if (d.info !== undefined) {
            // the text is the program's, its values escaped; scripts in it do not run here
            if (!m.getPopup()) m.bindPopup(d.info); else m.setPopupContent(d.info);
            if (!m.isPopupOpen() && !d.hidden) m.openPopup();
        } else if (m.getPopup()) {
            m._kestroClosing = true;
            m.closePopup();
            m.unbindPopup();
            m._kestroClosing = false;
        }
    }

    function showMarkers(list, done) {
        var keep = {};
        list.forEach(function (d) { keep[d.id] = true; });
        Object.keys(markers).forEach(function (id) {
            if (!keep[id]) {
                map.removeLayer(markers[id]);
                delete markers[id];
            }
        });
        var i = 0;
        (function step() {
            var end = Math.min(i + CHUNK, list.length);
            for (; i < end; ++i) placeMarker(list[i]);
            if (i < list.length) setTimeout(step, 0); else done();
        })();
    }

    function showShapes(s) {
        shapes.forEach(function (l) { map.removeLayer(l); });
        shapes = [];
        function add(d, area) {
            if (!d.visible || (d.path.length === 0 && !d.centre && !d.rectangle)) return;
            var style = {color: d.color, weight: d.width, opacity: d.opacity};
            if (area) {
                style.fillColor = d.fill;
                style.fillOpacity = d.fillOpacity;
            }
            style.interactive = d.clickable !== false;
            var l;
            if (area && d.centre) l = L.circle(d.centre, Object.assign({radius: d.radius}, style));
            else if (area && d.rectangle) l = L.rectangle(d.rectangle, style);
            else l = area ? L.polygon(d.path, style) : L.polyline(d.path, style);
            if (d.label) label(l, d.label);
            var kind = area ? "polygon" : "polyline";
            l.on("click", function (e) { report(at(kind + "click", e, {id: d.id})); });
            l.on("dblclick", function (e) { report(at(kind + "dblclick", e, {id: d.id})); });
            l.on("mouseover", function () { l.setStyle({color: d.hoverColor, fillColor: area ? d.hoverFill : undefined}); });
            l.on("mouseout", function () { l.setStyle(style); });
            l.addTo(map);
            shapes.push(l);
        }
        s.polylines.forEach(function (d) { add(d, false); });
        s.polygons.forEach(function (d) { add(d, true); });
    }

    // A label's text is set as text: nothing in it is read as markup.
    function label(l, d) {
        var el = document.createElement("span");
        el.textContent = d.text;
        el.style.background = d.color;
        el.style.color = d.fontColor;
        el.style.fontSize = d.fontSize + "pt";
        l.bindTooltip(el, {permanent: true, direction: "center", offset: d.offset, className: "kestro-label"});
    }

    function showLayers(list) {
        layers.forEach(function (l) { map.removeLayer(l); });
        layers = [];
        list.forEach(function (d) {
            var group = L.featureGroup();
            d.shapes.forEach(function (s) {
                var item;
                if (s.path.length === 0) return;
                if (s.kind === "point") item = L.circleMarker(s.path[0], {radius: 5});
                else if (s.kind === "area") item = L.polygon(s.path);
                else item = L.polyline(s.path);
                if (s.name) {
                    var el = document.createElement("span");
                    el.textContent = s.name;
                    item.bindTooltip(el);
                }
                group.addLayer(item);
            });
            group.addTo(map);
            layers.push(group);
        });
    }

    function setOptions(o) {
        var handlers = {dragging: map.dragging, scrollWheel: map.scrollWheelZoom,
                        doubleClickZoom: map.doubleClickZoom, keyboard: map.keyboard};
        Object.keys(handlers).forEach(function (k) {
            if (o[k]) handlers[k].enable(); else handlers[k].disable();
        });
    }

    function next() {
        if (working || work.length === 0) return;
        working = true;
        var b = work.shift();
        var done = function () { working = false; next(); };
        if (b.markers) {
            showMarkers(b.markers, done);
            return;
        }
        if (b.layers) showLayers(b.layers);
        if (b.shapes) showShapes(b.shapes);
        if (b.view) map.setView([b.view.lat, b.view.lng], b.view.zoom, {animate: false});
        if (b.options) setOptions(b.options);
        done();
    }

    function start(channel) {
        bridge = channel.objects.view;
        map = L.map("map", {doubleClickZoom: false, attributionControl: false, zoomSnap: 1})
                .setView([0, 0], 2);
        if (bridge.tileUrl) {
            tiles = L.tileLayer(bridge.tileUrl, {maxZoom: 19});
            tiles.addTo(map);
        }
        map.on("click", function (e) { report(at("click", e, {button: 0})); });
        map.on("contextmenu", function (e) { report(at("click", e, {button: 1})); });
        map.on("dblclick", function (e) { report(at("dblclick", e)); });
        map.on("mousemove", function (e) { report(at("mousemove", e)); });
        map.on("mouseover", function (e) { report(at("mouseover", e)); });
        map.on("mouseout", function (e) { report(at("mouseout", e)); });
        map.on("movestart", function () { report(viewState({event: "movestart"})); });
        map.on("move", function () { report(viewState({event: "move"})); });
        map.on("moveend", function () { report(viewState({event: "moveend"})); });
        map.on("zoomend", function () { report(viewState({event: "zoomend"})); });
        map.on("resize", function () { report(viewState({event: "moveend"})); });
        bridge.batch.connect(function (text) {
            work.push(JSON.parse(text));
            next();
        });
        report(viewState({event: "loaded"}));
    }

    document.addEventListener("DOMContentLoaded", function () {
        new QWebChannel(qt.webChannelTransport, start);
    });
})();
