% Every module's help, as a user meets it: `help name` shows the calling
% syntax, and the Example block runs as written.
1;

function code = exampleBlock(text)
  % The lines after "Example:" up to "See also" or the first blank line.
  lines = strsplit(text, "\n");
  start = find(! cellfun(@isempty, regexp(lines, '^\s*Example', 'once')), 1);
  code = {};
  if isempty(start)
    return;
  end
  for k = start + 1:numel(lines)
    line = lines{k};
    if ! isempty(regexp(line, '^\s*See also', 'once')) || isempty(strtrim(line))
      break;
    end
    code{end + 1} = strtrim(line);
  end
end

function runExample(code__)
  % Runs in a workspace of its own, so examples cannot see each other.
  eval(strjoin(code__, "\n"));
end

modules = mexkit.moduleList();
required = struct('pyramidReduce', 'B = pyramidReduce(A)', ...
                  'localMaximaStats', '[m, n, s] = localMaximaStats(A, t)', ...
                  'pairwiseWeights', 'pairwiseWeights(v, W, R, mode)');
for k = 1:numel(modules)
  name = modules{k};
  text = help(name);
  assert(! isempty(regexp(text, ['^\s*' upper(name) '\s+\S'], 'lineanchors', 'once')), ...
         '%s: help must start with a title line', name);
  syntax = regexp(text, ['^\s*(\[[^\]]*\]\s*=\s*|\w+\s*=\s*)?' name '\([^)]*\)'], ...
                  'match', 'lineanchors');
  assert(! isempty(syntax), '%s: help shows no calling syntax', name);
  if isfield(required, name)
    assert(! isempty(strfind(text, required.(name))), '%s: help lacks "%s"', name, ...
           required.(name));
  end
  assert(! isempty(regexp(text, 'See also', 'once')), '%s: help has no See also line', name);
  code = exampleBlock(text);
  assert(! isempty(code), '%s: help has no Example block', name);
  try
    evalc('runExample(code)');
  catch err
    error('mexkit:test', '%s: the help example fails: %s\n%s', name, err.message, ...
          strjoin(code, "\n"));
  end
  printf('%-18s help: %s; example of %d lines runs\n', name, strtrim(syntax{1}), numel(code));
end
assert(! isempty(strfind(help('Contents'), 'spreadAccumulate')));
disp('help tests passed');
