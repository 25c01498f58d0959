function assertErrorKeeps(name, args, id, nout)
%ASSERTERRORKEEPS  Fail unless a call raises ID and leaves every argument as it was.
%   ASSERTERRORKEEPS(NAME, ARGS, ID) calls the function NAME with the cell
%   ARGS as its arguments and no result asked for (ASSERTERRORKEEPS(NAME,
%   ARGS, ID, NOUT): NOUT results asked for). The call must raise an
%   error whose identifier is ID, and afterwards every argument must hold
%   the same class, size and bits as before: a module that wrote into an
%   argument before rejecting it fails here.
  before = cellfun(@snapshot, args, 'UniformOutput', false);
  if nargin < 4
    nout = 0;
  end
  failed = false;
  try
    if nout == 0
      feval(name, args{:});
    else
      out = cell(1, nout);
      [out{:}] = feval(name, args{:});
    end
  catch err
    failed = true;
    raised = err.identifier;
    message = err.message;
  end
  assert(failed, '%s raised no error; expected %s', name, id);
  assert(strcmp(raised, id), '%s raised "%s" (%s); expected %s', name, raised, message, id);
  for k = 1:numel(args)
    assert(isequal(snapshot(args{k}), before{k}), ...
           '%s changed its argument %d while raising %s', name, k, id);
  end
end

function s = snapshot(x)
% A private copy of what x holds, down to the bits of its numbers.
  if issparse(x)
    x = full(x);
  end
  if isnumeric(x) && ~isreal(x)
    s = {class(x), size(x), typecast(real(x(:)), 'uint8'), typecast(imag(x(:)), 'uint8')};
  elseif isnumeric(x)
    s = {class(x), size(x), typecast(x(:), 'uint8')};
  elseif islogical(x) || ischar(x)
    s = {class(x), size(x), double(x(:))};
  else
    s = {class(x), size(x), x};
  end
end
