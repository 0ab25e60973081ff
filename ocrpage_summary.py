import sys, xml.etree.ElementTree as ET
def walk(e, depth, out):
    out.append('  ' * depth + e.tag + ' ' + ' '.join('%s=%s' % kv for kv in e.attrib.items()))
    for c in e: walk(c, depth + 1, out)
out = []
walk(ET.parse(sys.argv[1]).getroot(), 0, out)
sys.stdout.buffer.write(('\n'.join(out) + '\n').encode('utf-8'))
